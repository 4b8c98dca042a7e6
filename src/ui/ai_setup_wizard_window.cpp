#include "ui/ai_setup_wizard_window.h"

#include <QQmlComponent>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include "ui/qml_types.h"
#include "ui/ui_palette.h"

namespace rararodar {

namespace {

QStringList to_string_list(const std::vector<std::string>& rows) {
  QStringList list;
  for (const auto& row : rows) list.append(QString::fromStdString(row));
  return list;
}

std::vector<std::string> from_variant_list(const QVariant& value) {
  std::vector<std::string> rows;
  for (const QVariant& row : value.toList()) rows.push_back(row.toString().toStdString());
  return rows;
}

void call(const std::function<void()>& handler) {
  if (handler) handler();
}

}  // namespace

void AiSetupWizardLogic::raise_cancel() { call(cancel); }
void AiSetupWizardLogic::raise_check_ollama() { call(check_ollama); }
void AiSetupWizardLogic::raise_finish() { call(finish); }
void AiSetupWizardLogic::raise_key_help(const QString& page_key) {
  if (key_help) key_help(page_key.toStdString());
}

QVariant AiSetupWizard::read(const char* name) const { return alive() ? window_->property(name) : QVariant(); }

void AiSetupWizard::write(const char* name, const QVariant& value) {
  if (alive()) window_->setProperty(name, value);
}

int AiSetupWizard::step() const { return read("ai_setup_step").toInt(); }
void AiSetupWizard::set_step(int value) { write("ai_setup_step", value); }
std::string AiSetupWizard::api_key() const { return read("ai_setup_api_key").toString().toStdString(); }
void AiSetupWizard::set_api_key(const std::string& value) {
  write("ai_setup_api_key", QString::fromStdString(value));
}
int AiSetupWizard::gemini_backend_index() const { return read("ai_setup_gemini_backend_index").toInt(); }
void AiSetupWizard::set_gemini_backend_index(int value) { write("ai_setup_gemini_backend_index", value); }
bool AiSetupWizard::checking_ollama() const { return read("ai_setup_checking_ollama").toBool(); }
void AiSetupWizard::set_checking_ollama(bool value) { write("ai_setup_checking_ollama", value); }
std::string AiSetupWizard::ollama_endpoint() const {
  return read("ai_setup_ollama_endpoint").toString().toStdString();
}
void AiSetupWizard::set_ollama_endpoint(const std::string& value) {
  write("ai_setup_ollama_endpoint", QString::fromStdString(value));
}
std::string AiSetupWizard::ollama_model() const { return read("ai_setup_ollama_model").toString().toStdString(); }
void AiSetupWizard::set_ollama_model(const std::string& value) {
  write("ai_setup_ollama_model", QString::fromStdString(value));
}
void AiSetupWizard::set_ollama_model_ids(const std::vector<std::string>& value) {
  write("ai_setup_ollama_model_ids", to_string_list(value));
}
std::vector<std::string> AiSetupWizard::ollama_model_labels() const {
  return from_variant_list(read("ai_setup_ollama_model_labels"));
}
void AiSetupWizard::set_ollama_model_labels(const std::vector<std::string>& value) {
  write("ai_setup_ollama_model_labels", to_string_list(value));
}
int AiSetupWizard::cloud_provider_index() const { return read("ai_setup_cloud_provider_index").toInt(); }
void AiSetupWizard::set_cloud_provider_index(int value) { write("ai_setup_cloud_provider_index", value); }
int AiSetupWizard::check_serial() const { return read("ai_setup_check_serial").toInt(); }
void AiSetupWizard::set_check_serial(int value) { write("ai_setup_check_serial", value); }
std::string AiSetupWizard::content_font_family() const {
  return read("content_font_family").toString().toStdString();
}
void AiSetupWizard::set_content_font_family(const std::string& value) {
  write("content_font_family", QString::fromStdString(value));
}
std::string AiSetupWizard::state_text() const { return read("ai_setup_state_text").toString().toStdString(); }
void AiSetupWizard::set_state_text(const std::string& value) {
  write("ai_setup_state_text", QString::fromStdString(value));
}

void AiSetupWizard::on_cancel_requested(std::function<void()> handler) {
  if (alive()) logic_->cancel = std::move(handler);
}
void AiSetupWizard::on_check_ollama_requested(std::function<void()> handler) {
  if (alive()) logic_->check_ollama = std::move(handler);
}
void AiSetupWizard::on_finish_requested(std::function<void()> handler) {
  if (alive()) logic_->finish = std::move(handler);
}
void AiSetupWizard::on_key_help_requested(std::function<void(const std::string&)> handler) {
  if (alive()) logic_->key_help = std::move(handler);
}

void AiSetupWizard::raise_cancel_requested() {
  if (alive()) logic_->raise_cancel();
}
void AiSetupWizard::raise_finish_requested() {
  if (alive()) logic_->raise_finish();
}

void AiSetupWizard::focus_cancel() {
  if (alive()) QMetaObject::invokeMethod(window_.data(), "ai_setup_focus_cancel_requested");
}

std::expected<LoadedAiSetupWizard, QString> load_ai_setup_wizard(QQmlEngine& engine, ColorSchemeProvider& provider) {
  register_qml_types();
  QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/ui/ai/AiSetupWizardWindow.qml")));
  if (!component.isReady()) return std::unexpected(component.errorString());
  auto palette = std::make_unique<UiPalette>(provider);
  auto logic = std::make_unique<AiSetupWizardLogic>();
  std::unique_ptr<QObject> root(component.createWithInitialProperties(
      {{QStringLiteral("ui_palette"), QVariant::fromValue(palette.get())},
       {QStringLiteral("wizard_logic"), QVariant::fromValue(logic.get())}}));
  if (!root) return std::unexpected(component.errorString());
  auto* window = qobject_cast<QQuickWindow*>(root.get());
  if (window == nullptr) return std::unexpected(QStringLiteral("the root is not a window"));
  root.release();
  palette.release()->setParent(window);
  AiSetupWizardLogic* logic_object = logic.release();
  logic_object->setParent(window);
  return LoadedAiSetupWizard{std::unique_ptr<QQuickWindow>(window), AiSetupWizard(window, logic_object)};
}

}  // namespace rararodar
