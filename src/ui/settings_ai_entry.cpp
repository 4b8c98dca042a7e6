#include "ui/settings_ai_entry.h"

#include <QAbstractItemModel>

#include "ui/secret_field_accessible.h"
#include "ui/settings_ai_rules.h"

namespace rararodar {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }
std::string s(const QString& text) { return text.toStdString(); }

}  // namespace

QVariantMap SettingsAiEntry::provider_panels(const QString& text_provider, const QString& image_provider) const {
  const ProviderPanelPresence present = provider_panel_presence(s(text_provider), s(image_provider));
  return {{QStringLiteral("gemini"), present.gemini},
          {QStringLiteral("openai"), present.openai},
          {QStringLiteral("anthropic"), present.anthropic},
          {QStringLiteral("ollama"), present.ollama}};
}

QVariantMap SettingsAiEntry::model_area(bool gemini, bool loading, int catalog_rows) const {
  const ModelAreaPresence present = model_area_presence(gemini, loading, catalog_rows);
  return {{QStringLiteral("spinner"), present.spinner},
          {QStringLiteral("catalog"), present.catalog},
          {QStringLiteral("note"), present.note},
          {QStringLiteral("model_field"), present.model_field}};
}

QVariantMap SettingsAiEntry::gemini_texts(const QString& backend) const {
  const GeminiBackendTexts texts = gemini_backend_texts(s(backend));
  return {{QStringLiteral("description"), q(texts.description)},
          {QStringLiteral("key_help"), q(texts.key_help)},
          {QStringLiteral("catalog_note"), q(texts.catalog_note)}};
}

QString SettingsAiEntry::disclosure(const QString& text_provider, const QString& gemini_backend,
                                    const QString& ollama_endpoint) const {
  return q(smart_actions_disclosure(s(text_provider), s(gemini_backend), s(ollama_endpoint)));
}

QString SettingsAiEntry::catalog_model_id(const QVariant& ids, int index) const {
  const auto* model = qvariant_cast<QAbstractItemModel*>(ids);
  if (!model) model = qobject_cast<const QAbstractItemModel*>(ids.value<QObject*>());
  if (!model || index < 0 || index >= model->rowCount()) return {};
  return model->data(model->index(index, 0), Qt::DisplayRole).toString();
}

QVariantMap SettingsAiEntry::custom_ai_columns(double table_width) const {
  const CustomAiColumns columns = rararodar::custom_ai_columns(table_width);
  return {{QStringLiteral("name"), columns.name}, {QStringLiteral("description"), columns.description}};
}

int SettingsAiEntry::next_sort_state(int state) const { return next_custom_ai_sort_state(state); }

QString SettingsAiEntry::sort_heading(int state) const { return q(custom_ai_sort_heading(state)); }

void SettingsAiEntry::mask_accessible_value(QQuickItem* field) const { rararodar::mask_accessible_value(field); }

}  // namespace rararodar
