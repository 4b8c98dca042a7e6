/*
 * Names NetworkErrorKind values by their number, so they must stay in step with the enum in the
 * included header: a wrong number still compiles and simply means another kind. The brace form
 * relies on the enum having a fixed underlying type and rejects a constant that does not fit it.
 */
#pragma once

#include <string_view>

#include "common/network_error_kind.h"

namespace rararodar::ai_error {

// The failure codes the provider codecs produce, by their one-byte values.
inline constexpr NetworkErrorKind kNoImageEndpoint{0};
inline constexpr NetworkErrorKind kInvalidModelId{1};
inline constexpr NetworkErrorKind kMalformedEndpoint{2};
inline constexpr NetworkErrorKind kEndpointNotAllowed{3};
inline constexpr NetworkErrorKind kConsentStateUnusable{4};
// The numbers are written out and have gaps, such as 5 here, so adding a constant does not shift
// the others.
inline constexpr NetworkErrorKind kCredentialRefused{6};
inline constexpr NetworkErrorKind kRequestRefused{7};
inline constexpr NetworkErrorKind kTooLarge{8};
inline constexpr NetworkErrorKind kTimeoutOutOfRange{10};
inline constexpr NetworkErrorKind kStatus401{21};
inline constexpr NetworkErrorKind kStatus403{22};
inline constexpr NetworkErrorKind kStatus404{23};
inline constexpr NetworkErrorKind kStatus429{24};
inline constexpr NetworkErrorKind kOtherClientStatus{25};
inline constexpr NetworkErrorKind kServerStatus{26};
inline constexpr NetworkErrorKind kApiKeyInvalid{27};
inline constexpr NetworkErrorKind kInvalidArgument{28};
inline constexpr NetworkErrorKind kInvalidPayload{29};
inline constexpr NetworkErrorKind kModelNotFound{30};
inline constexpr NetworkErrorKind kMalformedAnswer{31};

}  // namespace rararodar::ai_error
