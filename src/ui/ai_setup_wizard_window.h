#pragma once

// What the logic sees of the AI setup wizard window: its properties, typed, and its four reports. The
// window is built hidden from ui/ai/AiSetupWizardWindow.qml; every opening builds a new one.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/color_scheme_provider.h"

namespace rararodar {

// The window's way back to the logic. A report without a handler does nothing.
class AiSetupWizardLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the wizard loader")

 public:
  using QObject::QObject;

  Q_INVOKABLE void raise_cancel();
  Q_INVOKABLE void raise_check_ollama();
  Q_INVOKABLE void raise_finish();
  Q_INVOKABLE void raise_key_help(const QString& page_key);

  std::function<void()> cancel;
  std::function<void()> check_ollama;
  std::function<void()> finish;
  std::function<void(const std::string&)> key_help;
};

// Holds the window weakly: once it is gone, reads give defaults and writes do nothing.
class AiSetupWizard {
 public:
  AiSetupWizard(QQuickWindow* window, AiSetupWizardLogic* logic) : window_(window), logic_(logic) {}

  [[nodiscard]] bool alive() const { return !window_.isNull() && !logic_.isNull(); }
  QQuickWindow* window() const { return window_.data(); }

  int step() const;
  void set_step(int value);
  std::string api_key() const;
  void set_api_key(const std::string& value);
  int gemini_backend_index() const;
  void set_gemini_backend_index(int value);
  bool checking_ollama() const;
  void set_checking_ollama(bool value);
  std::string ollama_endpoint() const;
  void set_ollama_endpoint(const std::string& value);
  std::string ollama_model() const;
  void set_ollama_model(const std::string& value);
  void set_ollama_model_ids(const std::vector<std::string>& value);
  std::vector<std::string> ollama_model_labels() const;
  void set_ollama_model_labels(const std::vector<std::string>& value);
  int cloud_provider_index() const;
  void set_cloud_provider_index(int value);
  int check_serial() const;
  void set_check_serial(int value);
  std::string content_font_family() const;
  void set_content_font_family(const std::string& value);
  std::string state_text() const;
  void set_state_text(const std::string& value);

  void on_cancel_requested(std::function<void()> handler);
  void on_check_ollama_requested(std::function<void()> handler);
  void on_finish_requested(std::function<void()> handler);
  void on_key_help_requested(std::function<void(const std::string&)> handler);

  // The same entry points the window's own buttons use.
  void raise_cancel_requested();
  void raise_finish_requested();
  // Moves the keyboard focus to the cancel button.
  void focus_cancel();

 private:
  QVariant read(const char* name) const;
  void write(const char* name, const QVariant& value);

  QPointer<QQuickWindow> window_;
  QPointer<AiSetupWizardLogic> logic_;
};

struct LoadedAiSetupWizard {
  std::unique_ptr<QQuickWindow> window;
  AiSetupWizard facade;
};

// A new hidden wizard with every property at its default; QML errors come back as text.
[[nodiscard]] std::expected<LoadedAiSetupWizard, QString> load_ai_setup_wizard(QQmlEngine& engine,
                                                                              ColorSchemeProvider& provider);

}  // namespace rararodar
