/*
 * Plays tweens: records that pair a target handle with a function writing an eased fraction. The
 * shorthands at the end wrap a start and end value in such a function and add a record; the handle
 * they return keeps only an id and looks the record up again in each setter. Update turns elapsed
 * time into a fraction, eases it and applies it. Killing only marks a record, and Update sweeps
 * marked ones out after its loop.
 */
#include "platform/core/Tween.h"

#include <tweeny/easing.h>
#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/TweenSystem.h"
#include "platform/core/World.h"

namespace Engine {

// Only the input is clamped, not the result: OutBack goes past 1 before it settles there. InQuad
// at 0.5 gives 0.25.
float Evaluate(Ease ease, float t) {
    using E = tweeny::easing;
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return E::quadraticInEasing::run(t, 0.0f, 1.0f);
        case Ease::OutQuad:
            return E::quadraticOutEasing::run(t, 0.0f, 1.0f);
        case Ease::InOutQuad:
            return E::quadraticInOutEasing::run(t, 0.0f, 1.0f);
        case Ease::InCubic:
            return E::cubicInEasing::run(t, 0.0f, 1.0f);
        case Ease::OutCubic:
            return E::cubicOutEasing::run(t, 0.0f, 1.0f);
        case Ease::InOutCubic:
            return E::cubicInOutEasing::run(t, 0.0f, 1.0f);
        case Ease::OutBack:
            return E::backOutEasing::run(t, 0.0f, 1.0f);
        case Ease::InOutSine:
            return E::sinusoidalInOutEasing::run(t, 0.0f, 1.0f);
    }
    return t;
}

// ---- the system -----------------------------------------------------------------------------------

std::uint64_t TweenSystem::Add(const Object& target, float duration, std::function<void(float)> apply) {
    Record record;
    record.id = m_NextId++;
    record.target = Ref<Object>(const_cast<Object*>(&target), target);
    record.apply = std::move(apply);
    record.duration = std::max(0.0f, duration);
    std::uint64_t id = record.id;
    (m_Updating ? m_Incoming : m_Records).push_back(std::move(record));
    return id;
}

// Returns null for a killed tween too, so a handle goes dead before its record is swept out. The
// pointer leads into a vector: use it at once, since a later Add or the end of Update may move the
// record.
TweenSystem::Record* TweenSystem::Find(std::uint64_t id) {
    // New tweens are configured right after creation, so the search runs from the back.
    for (auto* records : {&m_Incoming, &m_Records})
        for (auto it = records->rbegin(); it != records->rend(); ++it)
            if (it->id == id)
                return it->killed ? nullptr : &*it;
    return nullptr;
}

void TweenSystem::Complete(Record& record) {
    // Marked first, so a Kill of the same id from inside the callback finds nothing and completion
    // runs once.
    record.killed = true;
    if (record.target && record.onComplete) {
        auto callback = std::move(record.onComplete);
        try {
            callback();
        } catch (const std::exception& e) {
            Log::Exception(std::string("Tween completion: ") + e.what());
        }
    }
}

void TweenSystem::Kill(std::uint64_t id, bool complete) {
    Record* record = Find(id);
    if (!record)
        return;
    if (complete && record->target) {
        // An even number of Yoyo cycles ends where it began: with 2 loops the second runs from 1
        // to 0, so the last fraction is 0. An endless tween jumps to 1.
        bool endsBackwards =
            record->loopType == LoopType::Yoyo && record->loops > 0 && record->loops % 2 == 0;
        record->apply(Evaluate(record->ease, endsBackwards ? 0.0f : 1.0f));
        Complete(*record);
    }
    record->killed = true;
}

int TweenSystem::KillAll(const Object& target, bool complete) {
    // Ids are gathered before any Kill, since apply and completion calls may add tweens and move
    // the vectors. The result counts the tweens matched here, even one that an earlier callback
    // kills in the meantime.
    std::vector<std::uint64_t> ids;
    for (auto* records : {&m_Records, &m_Incoming})
        for (const auto& record : *records)
            if (!record.killed && record.target.Slot() == target.HandleSlot() &&
                record.target.Generation() == target.HandleGeneration())
                ids.push_back(record.id);
    for (auto id : ids)
        Kill(id, complete);
    return static_cast<int>(ids.size());
}

std::size_t TweenSystem::Count() const {
    auto live = [](const Record& r) { return !r.killed && r.target; };
    return static_cast<std::size_t>(std::count_if(m_Records.begin(), m_Records.end(), live) +
                                    std::count_if(m_Incoming.begin(), m_Incoming.end(), live));
}

void TweenSystem::Update(float deltaTime, float unscaledDeltaTime) {
    m_Updating = true;
    // Tweens started by callbacks wait in m_Incoming and first move next frame.
    for (std::size_t i = 0; i < m_Records.size(); ++i) {
        if (m_Records[i].killed)
            continue;
        if (!m_Records[i].target) {
            m_Records[i].killed = true;  // the target went away: killed without completing
            continue;
        }
        Record& r = m_Records[i];
        float step = r.ignoreTimeScale ? unscaledDeltaTime : deltaTime;
        if (r.delay > 0) {
            r.delay -= step;
            if (r.delay > 0)
                continue;
            // Time beyond the delay is played at once: a delay of 0.1 and a step of 0.25 leave
            // -0.15, so 0.15 goes into elapsed.
            step = -r.delay;
            r.delay = 0;
        }
        r.elapsed += step;
        bool finished = false;
        // A long frame can pass several cycles: duration 0.4 and elapsed 1.0 take two rounds and
        // leave 0.2, a fraction of 0.5. A zero duration ends one cycle per frame; the break below
        // keeps an endless one from spinning here.
        while (r.duration > 0 ? r.elapsed >= r.duration : true) {
            r.elapsed = r.duration > 0 ? r.elapsed - r.duration : 0;
            ++r.completedLoops;
            if (r.loops >= 0 && r.completedLoops >= r.loops) {
                finished = true;
                break;
            }
            if (r.duration <= 0)
                break;
        }
        float fraction = finished ? 1.0f : (r.duration > 0 ? r.elapsed / r.duration : 1.0f);
        // completedLoops already counts the cycle that just ended, so its index is one less. Two
        // Yoyo loops finish on cycle 1, which is backwards, and 1 - 1 = 0 returns the value to its
        // start.
        int cycle = finished ? r.completedLoops - 1 : r.completedLoops;
        bool backwards = r.loopType == LoopType::Yoyo && cycle % 2 == 1;
        r.apply(Evaluate(r.ease, backwards ? 1.0f - fraction : fraction));
        if (finished)
            Complete(r);
    }
    m_Updating = false;
    std::erase_if(m_Records, [](const Record& r) { return r.killed; });
    for (auto& record : m_Incoming)
        m_Records.push_back(std::move(record));
    m_Incoming.clear();
}

// ---- handles and shorthands -----------------------------------------------------------------------

namespace {
// Looks in the world that is current at the time of the call, and ids are counted per system, so a
// handle belongs with the world that made it. Without a world or a live record the setters do
// nothing.
TweenSystem::Record* FindRecord(std::uint64_t id) {
    World* world = World::CurrentOrNull();
    return world ? world->GetTweens().Find(id) : nullptr;
}
}  // namespace

TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
    if (auto* r = FindRecord(m_Id)) {
        r->loops = loops == 0 ? 1 : loops;
        r->loopType = type;
    }
    return *this;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (auto* r = FindRecord(m_Id))
        r->ease = ease;
    return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
    if (auto* r = FindRecord(m_Id))
        r->delay = seconds;
    return *this;
}

TweenHandle& TweenHandle::SetIgnoreTimeScale(bool ignore) {
    if (auto* r = FindRecord(m_Id))
        r->ignoreTimeScale = ignore;
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
    if (auto* r = FindRecord(m_Id))
        r->onComplete = std::move(callback);
    return *this;
}

void TweenHandle::Kill(bool complete) {
    if (World* world = World::CurrentOrNull())
        world->GetTweens().Kill(m_Id, complete);
}

bool TweenHandle::IsActive() const {
    auto* r = FindRecord(m_Id);
    return r && r->target;
}

namespace Tween {

namespace {
// The start value is fixed when the tween is added, not when its delay ends. The raw pointer is
// used only through apply, which Update and Kill call after checking the target handle.
TweenHandle AddVector(Transform& target, Vector3 from, Vector3 to, float duration,
                      void (Transform::*setter)(Vector3)) {
    Transform* t = &target;
    return TweenHandle(World::Current().GetTweens().Add(
        target, duration, [t, from, to, setter](float k) { (t->*setter)(from + (to - from) * k); }));
}
}  // namespace

TweenHandle Scale(Transform& target, Vector3 to, float duration) {
    return AddVector(target, target.LocalScale(), to, duration, &Transform::SetLocalScale);
}

TweenHandle LocalMove(Transform& target, Vector3 to, float duration) {
    return AddVector(target, target.LocalPosition(), to, duration, &Transform::SetLocalPosition);
}

TweenHandle LocalMoveY(Transform& target, float to, float duration) {
    Transform* t = &target;
    float from = target.LocalPosition().y;
    return TweenHandle(World::Current().GetTweens().Add(target, duration, [t, from, to](float k) {
        // The position is read afresh at each step, so x and z stay free for other code to change.
        Vector3 p = t->LocalPosition();
        p.y = from + (to - from) * k;
        t->SetLocalPosition(p);
    }));
}

// The owner only decides how long the tween lives; whatever else the setter captures must last as
// long as the tween does.
TweenHandle Value(const Object& owner, float from, float to, float duration,
                  std::function<void(float)> setter) {
    return TweenHandle(World::Current().GetTweens().Add(
        owner, duration,
        [from, to, setter = std::move(setter)](float k) { setter(from + (to - from) * k); }));
}

int KillAll(const Object& target, bool complete) {
    World* world = World::CurrentOrNull();
    return world ? world->GetTweens().KillAll(target, complete) : 0;
}

}  // namespace Tween

}  // namespace Engine
