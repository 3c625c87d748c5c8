/*
 * Answers loads by the flag given at construction and reports each show as watched to the end; at
 * 320 dots per inch the banner height is 100.
 */
#include "services/ads/AdsMock.h"

#include "platform/core/Screen.h"

namespace Qarn {

void AdsMock::Load(AdsEnum, AdsCallback loadCallback) {
    AdsStateData::SafeInvoke(loadCallback, m_IsTestLoaded ? AdsEventArgs::DONE : AdsEventArgs::FAIL);
}

void AdsMock::Show(AdsEnum, AdsCallback showCallback) {
    AdsStateData::SafeInvoke(showCallback, AdsEventArgs::DONE_NO_SKIP);
}

float AdsMock::GetBannerHeight() const {
    return Engine::Screen::Dpi() / 160.0f * 50.0f;
}

}  // namespace Qarn
