/*
 * Defines the six shared outcome records; those built from two arguments keep isSkip true, so DONE
 * and DONE_SKIP are equal field by field.
 */
#include "services/ads/AdsEventArgs.h"

namespace Qarn {

const AdsEventArgs AdsEventArgs::FAIL{false, ""};
const AdsEventArgs AdsEventArgs::FAIL_NO_ID{false, "Empty ads ID"};
const AdsEventArgs AdsEventArgs::FAIL_NOT_LOADED{false, "Empty ads ID"};
const AdsEventArgs AdsEventArgs::DONE{true, ""};
const AdsEventArgs AdsEventArgs::DONE_SKIP{true, "", true};
const AdsEventArgs AdsEventArgs::DONE_NO_SKIP{true, "", false};

}  // namespace Qarn
