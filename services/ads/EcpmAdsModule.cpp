/*
 * Routes a call for an ad kind either straight to the default service or across the ordered unit
 * list, depending on a per-kind flag read at the moment of the call. Load only starts requests;
 * readiness is polled through IsLoaded, by the load task between its waits and again by Show,
 * which needs no result from the task. One m_LoadTask handle serves all kinds, so Load, the task's
 * own end and the destructor must keep it in step.
 */
#include "services/ads/EcpmAdsModule.h"

#include <fmt/format.h>

#include <stdexcept>
#include <utility>

#include "platform/core/Log.h"
#include "services/ads/AdsStateData.h"

namespace Qarn {

namespace {
void LogKind(AdsEnum adsType, const char* text, double ecpm) {
    AdsStateData::DebugLog(fmt::format("{}{}{}", AdsEnumName(adsType), text, ecpm));
}
}  // namespace

EcpmAdsModule::EcpmAdsModule(Engine::Component& loadRunner, IAdsService& defaultAds,
                             std::vector<IAdsService*> listEcpmAds)
    : m_ListEcpmAds(std::move(listEcpmAds)), m_DefaultAds(defaultAds), m_LoadRunner(&loadRunner) {
    // The parameter has been moved from by now, so the check reads the member. It lets the loops
    // below dereference entries unchecked.
    for (const IAdsService* unit : m_ListEcpmAds)
        if (unit == nullptr)
            throw std::invalid_argument("EcpmAdsModule: the waterfall holds a null ad service");
}

EcpmAdsModule::~EcpmAdsModule() {
    // The task refers to this module; it must not outlive it.
    if (Engine::Component* runner = m_LoadRunner.Get(); runner && m_LoadTask)
        runner->StopTask(*m_LoadTask);
}

void EcpmAdsModule::SetUseEcpm(AdsEnum adsType, bool isUseEcpm) {
    m_IsUseEcpm.insert_or_assign(adsType, isUseEcpm);
}

bool EcpmAdsModule::IsUseEcpm(AdsEnum adsType) const {
    auto it = m_IsUseEcpm.find(adsType);
    return it != m_IsUseEcpm.end() && it->second;
}

bool EcpmAdsModule::IsLoadTaskRunning() const {
    return m_LoadTask && m_LoadRunner && m_LoadTask->IsRunning();
}

// ---- passed to the default -----------------------------------------------------------------------

std::string EcpmAdsModule::GetInfo(AdsEnum adsType) const {
    return m_DefaultAds.GetInfo(adsType);
}

bool EcpmAdsModule::IsAcceptGDPR() const {
    return m_DefaultAds.IsAcceptGDPR();
}

double EcpmAdsModule::GetEcpm(AdsEnum adsType) const {
    return m_DefaultAds.GetEcpm(adsType);
}

float EcpmAdsModule::GetBannerHeight() const {
    return m_DefaultAds.GetBannerHeight();
}

// ---- the waterfall -------------------------------------------------------------------------------

void EcpmAdsModule::Load(AdsEnum adsType, AdsCallback loadCallback) {
    if (!IsUseEcpm(adsType)) {
        m_DefaultAds.Load(adsType, std::move(loadCallback));
        return;
    }
    Engine::Component* runner = m_LoadRunner.Get();
    if (runner == nullptr) {
        Engine::Log::Warning("EcpmAdsModule: the load runner is gone, nothing loads");
        return;
    }
    // Loading a second kind while the first is halfway down the list ends the first kind's walk
    // there.
    if (m_LoadTask) {
        runner->StopTask(*m_LoadTask);
        m_LoadTask.reset();
    }
    // The task runs at once up to its first wait and may already have ended when StartTask returns.
    Engine::TaskHandle task = runner->StartTask(LoadTask(adsType));
    if (task.IsRunning())
        m_LoadTask = task;
}

// With unit A at eCPM 5, unit B at 3 and the default ready at 4, A is asked first because 4 does
// not beat 5; after the wait 4 beats 3, so the walk ends and B is never asked.
Engine::Task EcpmAdsModule::LoadTask(AdsEnum adsType) {
    for (std::size_t i = 0; i < m_ListEcpmAds.size(); ++i) {
        IAdsService& unit = *m_ListEcpmAds[i];
        if (unit.GetInfo(adsType).empty())
            continue;
        if (m_DefaultAds.IsLoaded(adsType) && m_DefaultAds.GetEcpm(adsType) > unit.GetEcpm(adsType)) {
            LogKind(adsType, " Already Loaded default ads better ecpm: ", m_DefaultAds.GetEcpm(adsType));
            break;
        }
        // An earlier, better unit asked before may have become ready during the last wait.
        const IAdsService* readyEarlier = nullptr;
        // All earlier units are checked again, not just the previous one, since a slow one may
        // need several steps: a first unit ready after 4 seconds is found at 5 seconds, before the
        // third is asked.
        for (std::size_t j = 0; j < i && readyEarlier == nullptr; ++j)
            if (!m_ListEcpmAds[j]->GetInfo(adsType).empty() && m_ListEcpmAds[j]->IsLoaded(adsType))
                readyEarlier = m_ListEcpmAds[j];
        if (readyEarlier != nullptr) {
            LogKind(adsType, " Already Loaded ads ecpm: ", readyEarlier->GetEcpm(adsType));
            break;
        }
        if (unit.IsLoaded(adsType)) {
            LogKind(adsType, " Already Loaded ads ecpm: ", unit.GetEcpm(adsType));
            break;
        }
        LogKind(adsType, " Load ads ecpm:", unit.GetEcpm(adsType));
        unit.Load(adsType, nullptr);
        co_await Engine::WaitForSecondsRealtime(LOAD_STEP_SECONDS);
    }
    // Every exit from the loop comes through here, so a finished task leaves no handle behind for
    // Load or the destructor to stop.
    m_LoadTask.reset();
}

void EcpmAdsModule::Show(AdsEnum adsType, AdsCallback showCallback) {
    if (!IsUseEcpm(adsType)) {
        m_DefaultAds.Show(adsType, std::move(showCallback));
        return;
    }
    // The first pass finds a ready baseline, the second raises it. With the default not ready at
    // eCPM 9 and units ready at 2 and 4, the baseline becomes 2 and then 4; comparing with 9 would
    // have rejected both.
    IAdsService* best = &m_DefaultAds;
    if (!m_DefaultAds.IsLoaded(adsType))
        for (IAdsService* unit : m_ListEcpmAds)
            if (unit->IsLoaded(adsType)) {
                best = unit;
                break;
            }
    for (IAdsService* unit : m_ListEcpmAds)
        if (unit->GetEcpm(adsType) > best->GetEcpm(adsType) && unit->IsLoaded(adsType))
            best = unit;
    LogKind(adsType, " Show Best Ecpm: ", best->GetEcpm(adsType));
    best->Show(adsType, std::move(showCallback));
}

void EcpmAdsModule::SetOnClick(AdsEnum adsType, std::function<void()> clickCallback) {
    // The flag counts at the time of this call, so a kind has to be switched on beforehand for its
    // units to get the callback.
    if (IsUseEcpm(adsType))
        for (IAdsService* unit : m_ListEcpmAds)
            unit->SetOnClick(adsType, clickCallback);
    m_DefaultAds.SetOnClick(adsType, std::move(clickCallback));
}

bool EcpmAdsModule::IsLoaded(AdsEnum adsType) const {
    if (IsUseEcpm(adsType))
        for (const IAdsService* unit : m_ListEcpmAds)
            if (unit->IsLoaded(adsType))
                return true;
    return m_DefaultAds.IsLoaded(adsType);
}

void EcpmAdsModule::Hide(AdsEnum adsType) {
    // No record is kept of which service Show picked, so all of them are told to hide.
    if (IsUseEcpm(adsType))
        for (IAdsService* unit : m_ListEcpmAds)
            unit->Hide(adsType);
    m_DefaultAds.Hide(adsType);
}

}  // namespace Qarn
