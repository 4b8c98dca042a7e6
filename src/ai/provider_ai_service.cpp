#include "ai/provider_ai_service.h"

#include <chrono>
#include <limits>
#include <utility>

#include "ai/answer_decoding.h"
#include "ai/provider_error_answer.h"
#include "ai/request_encoding.h"

namespace rararodar {
namespace {

std::unexpected<NetworkErrorKind> fail(NetworkErrorKind kind) { return std::unexpected(kind); }

ProviderIdentity identity_of(const AiProviderConfiguration& configuration) {
  return {configuration.model_id, endpoint_text(configuration.endpoint),
          std::string(provider_id(configuration.provider_kind)), std::string(gemini_backend_name(configuration))};
}

bool is_binding_text(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Granted exactly when the record says so for the binding computed now.
[[nodiscard]] AiResult<bool> granted_for(const AiProviderConfiguration& configuration, std::string_view purpose,
                           const std::optional<AiConsentDocument>& record) {
  auto binding = consent_binding(configuration, purpose);
  if (!binding) return fail(binding.error());
  return record && record->granted && record->binding == *binding;
}

[[nodiscard]] AiResult<void> write_consent(FileConsentStore& store, const AiProviderConfiguration& configuration,
                             std::string_view purpose, bool granted) {
  auto current = store.load();
  if (!current) return fail(current.error());
  const std::optional<uint64_t> read_revision =
      *current ? std::optional<uint64_t>((*current)->revision) : std::nullopt;
  if (read_revision == std::numeric_limits<uint64_t>::max()) return fail(NetworkErrorKind::ConsentUnusable);
  auto binding = consent_binding(configuration, purpose);
  if (!binding) return fail(binding.error());
  if (!is_binding_text(*binding)) return fail(NetworkErrorKind::ConsentUnusable);
  return store.save(read_revision, {*binding, granted, read_revision ? *read_revision + 1 : 1});
}

// Either the service's token or the caller's own control stops the request.
class EitherCancel final : public CancelCheck {
 public:
  EitherCancel(const std::atomic<bool>& token, const CancelCheck* caller) : token_(token), caller_(caller) {}
  bool cancelled() const override { return token_.load() || (caller_ && caller_->cancelled()); }

 private:
  const std::atomic<bool>& token_;
  const CancelCheck* caller_;
};

}  // namespace

// Holds the service's one in-flight place for the life of a request; the place is given back only when it
// still holds this request's token.
class ProviderAiService::RequestSlot {
 public:
  static AiResult<RequestSlot> take(ProviderAiService& service, std::string_view purpose) {
    auto token = std::make_shared<std::atomic<bool>>(false);
    const bool recommendation = purpose == kSmartActionsPurpose;
    std::unique_lock lock(service.in_flight_mutex_);
    if (service.in_flight_ && service.in_flight_is_recommendation_ && !recommendation) {
      service.in_flight_->store(true);
      service.in_flight_released_.wait_for(lock, std::chrono::milliseconds(kRecommendationYieldWaitMs),
                                           [&] { return !service.in_flight_; });
    }
    if (service.in_flight_) return fail(NetworkErrorKind::IoFailure);
    service.in_flight_ = token;
    service.in_flight_is_recommendation_ = recommendation;
    return RequestSlot(service, std::move(token));
  }
  RequestSlot(RequestSlot&& other) noexcept : service_(std::exchange(other.service_, nullptr)), token_(other.token_) {}
  RequestSlot(const RequestSlot&) = delete;
  RequestSlot& operator=(const RequestSlot&) = delete;
  RequestSlot& operator=(RequestSlot&&) = delete;
  ~RequestSlot() {
    if (!service_) return;
    std::lock_guard lock(service_->in_flight_mutex_);
    if (service_->in_flight_ != token_) return;
    service_->in_flight_.reset();
    service_->in_flight_released_.notify_all();
  }
  const std::atomic<bool>& token() const { return *token_; }

 private:
  RequestSlot(ProviderAiService& service, std::shared_ptr<std::atomic<bool>> token)
      : service_(&service), token_(std::move(token)) {}
  ProviderAiService* service_;
  std::shared_ptr<std::atomic<bool>> token_;
};

ProviderAiService::ProviderAiService(AiConfiguration configuration, std::filesystem::path general_consent_path,
                                     AiNetworkAccess network)
    : configuration_(std::move(configuration)), general_consent_path_(std::move(general_consent_path)),
      network_(std::move(network)), general_store_(general_consent_path_),
      image_store_(image_consent_path(general_consent_path_)) {}

std::string ProviderAiService::provider_id() { return std::string(rararodar::provider_id(configuration_.text.provider_kind)); }

ProviderIdentity ProviderAiService::provider_identity() { return identity_of(configuration_.text); }

ProviderIdentity ProviderAiService::purpose_identity(std::string_view purpose) {
  const AiProviderConfiguration* serving = serving_configuration(purpose);
  return identity_of(serving ? *serving : configuration_.text);
}

const AiProviderConfiguration* ProviderAiService::serving_configuration(std::string_view purpose) const {
  if (purpose != kImageGenerationPurpose) return &configuration_.text;
  return configuration_.image ? &*configuration_.image : nullptr;
}

AiResult<std::optional<AiConsentDocument>> ProviderAiService::read_text_consent(std::string_view purpose) {
  FileConsentStore own(text_consent_path(general_consent_path_, purpose));
  auto record = own.load();
  if (!record || *record) return record;
  std::lock_guard lock(text_consent_mutex_);
  return general_store_.load();
}

AiResult<std::optional<AiConsentDocument>> ProviderAiService::read_image_consent() {
  std::lock_guard lock(image_consent_mutex_);
  return image_store_.load();
}

AiResult<ConsentTarget> ProviderAiService::consent_target(std::string_view purpose) {
  const AiProviderConfiguration* serving = serving_configuration(purpose);
  if (!serving) return fail(NetworkErrorKind::ImageConfigurationMissing);
  auto binding = consent_binding(*serving, purpose);
  if (!binding) return fail(binding.error());
  return ConsentTarget{std::move(*binding), identity_of(*serving), 0};
}

AiResult<void> ProviderAiService::grant_consent_if_unchanged(std::string_view purpose, const ConsentTarget& expected,
                                                             bool granted) {
  auto now = consent_target(purpose);
  if (!now) return fail(now.error());
  if (*now != expected) return fail(NetworkErrorKind::ConsentUnusable);
  return set_consent(purpose, granted);
}

AiResult<bool> ProviderAiService::consent_status(std::string_view purpose) {
  const AiProviderConfiguration* serving = serving_configuration(purpose);
  if (!serving) return fail(NetworkErrorKind::ImageConfigurationMissing);
  auto record = purpose == kImageGenerationPurpose ? read_image_consent() : read_text_consent(purpose);
  if (!record) return fail(record.error());
  return granted_for(*serving, purpose, *record);
}

AiResult<void> ProviderAiService::set_consent(std::string_view purpose, bool granted) {
  if (purpose == kImageGenerationPurpose) {
    if (!configuration_.image) return fail(NetworkErrorKind::ImageConfigurationMissing);
    std::lock_guard lock(image_consent_mutex_);
    return write_consent(image_store_, *configuration_.image, purpose, granted);
  }
  FileConsentStore own(text_consent_path(general_consent_path_, purpose));
  return write_consent(own, configuration_.text, purpose, granted);
}

AiResult<AiAnswerText> ProviderAiService::generate_text(std::string_view purpose, std::string_view prompt) {
  return run_text_request(purpose, prompt, nullptr, {});
}

AiResult<AiAnswerText> ProviderAiService::generate_text_with_image(std::string_view purpose, std::string_view prompt,
                                                                   const Bgra8Image& image) {
  return run_text_request(purpose, prompt, &image, {});
}

AiResult<AiAnswerText> ProviderAiService::generate_text_before_deadline(std::string_view purpose,
                                                                        std::string_view prompt, uint64_t deadline_ms,
                                                                        const CancelCheck& cancel) {
  if (cancel.cancelled()) return fail(NetworkErrorKind::Cancelled);
  if (monotonic_now_ms() >= deadline_ms) return fail(NetworkErrorKind::DeadlineReached);
  return run_text_request(purpose, prompt, nullptr, {deadline_ms, &cancel});
}

AiResult<AiAnswerText> ProviderAiService::run_text_request(std::string_view purpose, std::string_view prompt,
                                                           const Bgra8Image* image, Deadline deadline) {
  auto slot = RequestSlot::take(*this, purpose);
  if (!slot) return fail(slot.error());
  const AiProviderConfiguration& configuration = configuration_.text;
  auto consent = read_text_consent(purpose);
  if (!consent) return fail(consent.error());
  auto body = image ? encode_vision_request(configuration, prompt, *image) : encode_text_request(configuration, prompt);
  if (!body) return fail(body.error());
  auto endpoint = text_endpoint(configuration);
  if (!endpoint) return fail(endpoint.error());
  EitherCancel cancel(slot->token(), deadline.caller_cancel);
  auto response = send(configuration, *endpoint, std::move(*body), *consent, purpose, cancel, deadline);
  if (!response) return fail(response.error());
  if (auto answer = classify_provider_answer(response->status, response->body); !answer) return fail(answer.error());
  return decode_text_answer(configuration.provider_kind, response->body);
}

AiResult<std::vector<std::byte>> ProviderAiService::generate_image(std::string_view purpose, std::string_view prompt) {
  const AiProviderConfiguration* serving = serving_configuration(purpose);
  if (!serving) return fail(NetworkErrorKind::ImageConfigurationMissing);
  auto slot = RequestSlot::take(*this, purpose);
  if (!slot) return fail(slot.error());
  auto consent = read_image_consent();
  if (!consent) return fail(consent.error());
  auto body = encode_image_generation_request(*serving, prompt);
  if (!body) return fail(body.error());
  auto endpoint = image_endpoint(*serving);
  if (!endpoint) return fail(endpoint.error());
  EitherCancel cancel(slot->token(), nullptr);
  auto response = send(*serving, *endpoint, std::move(*body), *consent, purpose, cancel, {});
  if (!response) return fail(response.error());
  if (auto answer = classify_provider_answer(response->status, response->body); !answer) return fail(answer.error());
  return decode_image_answer(response->body);
}

// The checks every request passes just before anything is sent, then the exchange itself.
AiResult<AiHttpResponse> ProviderAiService::send(const AiProviderConfiguration& configuration,
                                                 const AiEndpoint& endpoint, std::string body,
                                                 const std::optional<AiConsentDocument>& consent,
                                                 std::string_view purpose, const CancelCheck& cancel,
                                                 Deadline deadline) {
  if (auto valid = validate_ai_provider_configuration(configuration); !valid) return fail(valid.error());
  auto granted = granted_for(configuration, purpose, consent);
  if (!granted) return fail(granted.error());
  if (!*granted) return fail(NetworkErrorKind::ConsentNotGranted);
  if (body.empty() || body.size() > kMaxAiRequestBody) return fail(NetworkErrorKind::RequestBodyInvalid);
  const bool ollama = configuration.provider_kind == AiProviderKind::Ollama;
  if (!ollama && !configuration.api_key) return fail(NetworkErrorKind::CredentialInvalid);

  auto request = build_ai_http_request(true, static_cast<AuthHeaderKind>(configuration.provider_kind), endpoint,
                                       std::move(body), configuration.api_key, kMaxAiResponseBody,
                                       configuration.timeout_seconds, configuration.timeout_nanoseconds, ollama);
  if (!request) return fail(request.error());
  const AiTransportContext context{network_.resolver ? *network_.resolver : system_name_resolver(),
                                   network_.new_policy ? network_.new_policy() : new_certificate_policy()};
  if (deadline.before_ms) return exchange_ai_request_before(context, *request, *deadline.before_ms, cancel);
  return exchange_ai_request(context, *request, cancel);
}

bool ProviderAiService::cancel_request() {
  std::shared_ptr<std::atomic<bool>> token;
  {
    std::lock_guard lock(in_flight_mutex_);
    token = in_flight_;
  }
  if (!token) return false;
  token->store(true);
  return true;
}

std::shared_ptr<AiService> build_ai_service(AiConfiguration configuration, std::filesystem::path general_consent_path,
                                            AiNetworkAccess network) {
  return std::make_shared<ProviderAiService>(std::move(configuration), std::move(general_consent_path),
                                             std::move(network));
}

}  // namespace rararodar
