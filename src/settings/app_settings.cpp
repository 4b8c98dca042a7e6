#include "settings/app_settings.h"

#include <array>

namespace rararodar {

namespace {

using enum SettingsChange;

constexpr std::array<SettingsKeyInfo, 35> kKeys{{
    {"ImageGenerationProvider", Ai},
    {"UiFontFamily", Font},
    {"TempDirectoryPath", TempCache},
    {"MaxHistoryItems", History},
    {"MaxTotalTempSizeBytes", TempCache},
    {"ClipboardMaxMemorySizeThresholdInBytes", TempCache},
    {"ThemeMode", Theme},
    {"AutoPasteEnabled", AutoPaste},
    {"UiHotKey", Hotkeys},
    {"UiHotKey2", Hotkeys},
    {"SnippetHotKey", Hotkeys},
    {"CommandPaletteHotKey", Hotkeys},
    {"GeminiApiBackend", Ai},
    {"GeminiModelId", Ai},
    {"OpenAIModelId", Ai},
    {"AnthropicModelId", Ai},
    {"OllamaBaseUrl", Ai},
    {"OllamaModelId", Ai},
    {"SelectedAIProvider", Ai},
    {"SmartActionsEnabled", Ai},
    {"SmartActionsDataTransmissionConsent", Ai},
    {"SmartActionsConsentIdentity", Ai},
    {"AutoSelectTopRecommendation", Ai},
    {"AdvancedMacroProcessExecutionEnabled", MacroSafety},
    {"AutoStart", Startup},
    {"EnableCompactMode", Window},
    {"WindowWidth", Window},
    {"WindowHeight", Window},
    {"EnableFloatingWidget", FloatingWidget},
    {"ShowFloatingWidgetForText", FloatingWidget},
    {"ShowFloatingWidgetForImage", FloatingWidget},
    {"ShowFloatingWidgetForFilePaths", FloatingWidget},
    {"FloatingWidgetWidth", FloatingWidget},
    {"FloatingWidgetHeight", FloatingWidget},
    {"FloatingWidgetDisplayDurationMs", FloatingWidget},
}};

}  // namespace

AppSettings default_settings() { return AppSettings{}; }

std::span<const SettingsKeyInfo> app_settings_keys() { return kKeys; }

}  // namespace rararodar
