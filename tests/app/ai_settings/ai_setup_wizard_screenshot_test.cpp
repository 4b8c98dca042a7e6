// What the user sees of each wizard step, in both schemes, compared with the committed goldens.
// RARARODAR_UPDATE_GOLDENS=1 rewrites them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickItem>

#include <functional>

#include "ui/ai_setup_wizard_window.h"
#include "ui/offscreen_window.h"

namespace rararodar {
namespace {

// Renders the wizard in each arranged state, once per colour scheme, and compares the image with a
// stored golden. Both tests walk one table whose entries push a state into a freshly loaded wizard
// through its setters. No open or finish handler is installed here, so what appears comes from
// those setters alone. The entry's name and the scheme together pick the golden.
constexpr QSize kWizardSize(600, 520);

// The engine and the provider are declared before the loaded wizard, so they are destroyed after
// it.
void check_step(const char* step_name, bool dark, const std::function<void(AiSetupWizard&)>& arrange) {
  SCOPED_TRACE(step_name);
  test::ensure_offscreen_application();
  QQmlEngine engine;
  FixedColorSchemeProvider provider(dark ? SystemColorScheme::dark : SystemColorScheme::light);
  auto loaded = load_ai_setup_wizard(engine, provider);
  ASSERT_TRUE(loaded) << loaded.error().toStdString();
  AiSetupWizard& wizard = loaded->facade;
  wizard.set_content_font_family("Noto Sans CJK JP");
  // Arranging before the window is shown means the first frame already belongs to the wanted step.
  arrange(wizard);
  loaded->window->resize(kWizardSize);
  loaded->window->show();
  test::settle();
  (void)loaded->window->grabWindow();  // loaders create their items on the first frame
  test::settle();
  // RGB32 carries no alpha, so the comparison rests on colour alone.
  const QImage image = loaded->window->grabWindow().convertToFormat(QImage::Format_RGB32);
  // Step "cloud_gemini" with dark set compares against "ai_setup_cloud_gemini_dark"; renaming a
  // step therefore needs its two goldens renamed too.
  test::compare_with_golden(image,
                            QStringLiteral("ai_setup_%1_%2").arg(step_name, dark ? "dark" : "light"), kWizardSize);
}

struct Step {
  const char* name;
  std::function<void(AiSetupWizard&)> arrange;
};

const Step kSteps[] = {
    {"type", [](AiSetupWizard&) {}},
    {"ollama_checking", [](AiSetupWizard& w) {
       w.set_step(1);
       w.set_checking_ollama(true);
       w.set_state_text("Ollamaを確認中...");
     }},
    {"ollama_found", [](AiSetupWizard& w) {
       w.set_step(1);
       // Ids and labels are parallel lists, so both are filled before one id is selected.
       w.set_ollama_model_ids({"llama3", "phi"});
       w.set_ollama_model_labels({"llama3", "phi"});
       w.set_ollama_model("llama3");
       w.set_state_text("Ollamaが検出されました！");
     }},
    {"ollama_failed", [](AiSetupWizard& w) {
       w.set_step(1);
       w.set_state_text("Ollamaに接続できません。起動状態とBase URLを確認して再確認してください。");
     }},
    {"cloud_gemini", [](AiSetupWizard& w) {
       w.set_step(2);
       w.set_api_key("secret-key");
     }},
    {"cloud_refused", [](AiSetupWizard& w) {
       w.set_step(2);
       w.set_cloud_provider_index(1);
       w.set_state_text("設定を保存できませんでした。入力内容を確認してください。");
     }},
};

TEST(AiSetupWizardScreens, LightScheme) {
  for (const auto& step : kSteps) check_step(step.name, false, step.arrange);
}

TEST(AiSetupWizardScreens, DarkScheme) {
  for (const auto& step : kSteps) check_step(step.name, true, step.arrange);
}

}  // namespace
}  // namespace rararodar
