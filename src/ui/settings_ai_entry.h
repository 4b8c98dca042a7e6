#pragma once

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

namespace rararodar {

// QML's entry to the AI card's rules (settings_ai_rules.h).
class SettingsAiEntry final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(SettingsAiRules)
  QML_SINGLETON

 public:
  using QObject::QObject;
  // gemini, openai, anthropic, ollama
  Q_INVOKABLE QVariantMap provider_panels(const QString& text_provider, const QString& image_provider) const;
  // spinner, catalog, note, model_field
  Q_INVOKABLE QVariantMap model_area(bool gemini, bool loading, int catalog_rows) const;
  // description, key_help, catalog_note
  Q_INVOKABLE QVariantMap gemini_texts(const QString& backend) const;
  Q_INVOKABLE QString disclosure(const QString& text_provider, const QString& gemini_backend,
                                 const QString& ollama_endpoint) const;
  // The model id behind row `index` of a catalog's id model; empty without such a row or model.
  Q_INVOKABLE QString catalog_model_id(const QVariant& ids, int index) const;
  // name, description
  Q_INVOKABLE QVariantMap custom_ai_columns(double table_width) const;
  Q_INVOKABLE int next_sort_state(int state) const;
  Q_INVOKABLE QString sort_heading(int state) const;
  // Key fields serve no value to assistive technology (secret_field_accessible.h).
  Q_INVOKABLE void mask_accessible_value(QQuickItem* field) const;
};

}  // namespace rararodar
