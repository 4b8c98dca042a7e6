#pragma once

#include <cstdint>

namespace rararodar {

// The one error code of every network and AI operation, shared by the layers that produce it (network, AI)
// and the ones that only pass it on (transformations). Success is never a kind; where one byte carries
// both, 255 stands for success. The numbers are stored and compared: never renumber.
enum class NetworkErrorKind : uint8_t {
  ImageConfigurationMissing = 0,  // no image configuration, or the provider has no image endpoint
  ModelIdInvalid = 1,
  EndpointInvalid = 2,
  EndpointNotAllowed = 3,
  ConsentUnusable = 4,
  ConsentNotGranted = 5,
  CredentialInvalid = 6,
  RequestBodyInvalid = 7,
  TooLarge = 8,
  Cancelled = 9,
  TimeoutSettingInvalid = 10,
  DeadlineReached = 11,
  ResolutionFailed = 12,
  PeerNotAllowed = 13,
  RedirectRefused = 14,
  IoFailure = 15,
  // 16 is unassigned.
  ConnectFailed = 17,
  SendFailed = 18,
  ReceiveFailed = 19,
  ResponseWithoutLength = 20,
  HttpUnauthorized = 21,
  HttpForbidden = 22,
  HttpNotFound = 23,
  HttpTooManyRequests = 24,
  HttpClientError = 25,
  HttpServerError = 26,
  ProviderKeyInvalid = 27,
  ProviderArgumentInvalid = 28,
  ProviderPayloadInvalid = 29,
  ProviderModelNotFound = 30,
  MalformedAnswer = 31,
};

}  // namespace rararodar
