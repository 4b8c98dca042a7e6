#pragma once

// The Smart Actions consent is recorded with the settings file by the AI settings, which live above this folder
// and are made after the consent question: a confirm is handed the record rather than the question holding it.

namespace rararodar {

class SmartActionsConsentRecord {
 public:
  virtual ~SmartActionsConsentRecord() = default;
  // True when the consent the question showed was recorded with the service and saved.
  virtual bool commit() const = 0;
};

}  // namespace rararodar
