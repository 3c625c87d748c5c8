/*
 * Carries one unit from waiting in its block through release, combat and death, driving its
 * animator, navigation agent, collider and material along the way. StartFight fills the hit points
 * and sets the damage factors, and trigger contacts then keep listCloseEnemy, which FightStep
 * filters each frame to choose whom to hit. FightStep calls TakeDamage on the opposing unit, and
 * that unit runs its own Die when its hit points run out. The size and side must be set before
 * release, because StartFight reads both. Components are looked up in Start and tested before use,
 * so a unit lacking one skips that part of its behaviour.
 */
#include "game/BaseCharacter.h"

#include <algorithm>
#include <cmath>

#include "frame/RandomUtils.h"
#include "game/CharacterMelee.h"
#include "game/GameController.h"
#include "game/GameSound.h"
#include "game/HeathBar.h"
#include "platform/core/Camera.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Math.h"
#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/world/Animator.h"
#include "platform/world/Collider.h"
#include "platform/world/Color.h"
#include "platform/world/NavMeshAgent.h"
#include "platform/world/ParticleEffect.h"
#include "platform/world/Physics.h"
#include "platform/world/Renderer.h"

namespace ArmyBattle {

// Hashed once at start-up so the per-frame code passes integers; each string must match the
// animator's parameter name exactly.
const int BaseCharacter::ID_IDLE = Engine::Animator::StringToHash("idle");
const int BaseCharacter::ID_PREPARE = Engine::Animator::StringToHash("prepare");
const int BaseCharacter::ID_RUN = Engine::Animator::StringToHash("run");
const int BaseCharacter::ID_STANCE = Engine::Animator::StringToHash("stance");
const int BaseCharacter::ID_FIGHT = Engine::Animator::StringToHash("fight");
const int BaseCharacter::ID_CLOSE_ENEMIES = Engine::Animator::StringToHash("closeByAliveEnemiesCount");
const int BaseCharacter::ID_SPEED = Engine::Animator::StringToHash("speed");
const int BaseCharacter::ID_IS_DEAD = Engine::Animator::StringToHash("isDead");
const int BaseCharacter::ID_DEAD = Engine::Animator::StringToHash("dead");
const int BaseCharacter::ID_DEAD_STYLE = Engine::Animator::StringToHash("deadStyle");
const int BaseCharacter::ID_WIN = Engine::Animator::StringToHash("win");

namespace {
// Lives for the whole program, so listAlly and listEnemy can return a reference to it when there
// is no controller.
const BaseCharacter::UnitList kNoUnits;

// The object is activated before Play, since an effect may sit on an inactive object; stopFirst
// cuts off a run still in progress so that it begins anew.
void Restart(Engine::ParticleEffect& effect, bool stopFirst) {
    effect.GetGameObject().SetActive(true);
    if (stopFirst)
        effect.Stop();
    effect.Play();
}
}  // namespace

// Falls as the meter position rises: 0 gives about 1.98, 0.5 about 0.83 and 1 about 0.57. The
// added 0.5 keeps a late release from making the damage vanish.
float BaseCharacter::StrengthFactor(float barPercentage) {
    return 2.0f * std::exp(-3.0f * barPercentage - 0.3f) + 0.5f;
}

// Changes the maximum only, not the current hit points, so it has to come before StartFight, which
// copies the maximum into hitPoint.
void BaseCharacter::SetIsBigUnit(bool isBigUnit) {
    m_IsBigUnit = isBigUnit;
    float scale = isBigUnit ? kBigUnitScale : kUnitScale;
    GetTransform().SetLocalScale({scale, scale, scale});
    maxHitPoint = isBigUnit ? 50.0f : 10.0f;
}

// Named from the player's side, not this unit's: for an enemy unit, this list holds its opponents.
const BaseCharacter::UnitList& BaseCharacter::listAlly() const {
    return gameController ? gameController->listAlly : kNoUnits;
}

const BaseCharacter::UnitList& BaseCharacter::listEnemy() const {
    return gameController ? gameController->listEnemy : kNoUnits;
}

Engine::Vector3 BaseCharacter::screenPosition() const {
    if (!mainCam)
        return {0, 0, 0};
    return mainCam->WorldToScreenPoint(GetTransform().Position());
}

// Callable before Start, as the search happens on demand; a failed search is not remembered and
// runs again at the next call.
Engine::Animator* BaseCharacter::GetAnimator() {
    if (!m_Animator)
        m_Animator = GetGameObject().GetComponentInChildren<Engine::Animator>(true);
    return m_Animator;
}

void BaseCharacter::Start() {
    skinnedMeshRenderer = GetGameObject().GetComponentInChildren<Engine::SkinnedMeshRenderer>(true);
    capsuleCollider = GetGameObject().GetComponent<Engine::CapsuleCollider>();
    navigationAgent = GetGameObject().GetComponent<Engine::NavMeshAgent>();
    // A unit released before its Start ran is already fighting and must keep the turning that
    // StartFight switched on.
    if (navigationAgent && !isFighting)
        navigationAgent->updateRotation = false;  // standing in its block until the fight (SetIdle)
    mainCam = Engine::Camera::Main();
    if (Engine::Animator* animator = GetAnimator())
        animator->SetTrigger(ID_IDLE);
    // The tint is applied once, here, so isEnemy has to be set before Start runs.
    if (isEnemy && skinnedMeshRenderer)
        skinnedMeshRenderer->material.color = Engine::Color::Red();
}

void BaseCharacter::StartFight(float barPercentage, float multiplier) {
    damageMultiplier = multiplier;
    isFighting = true;
    if (navigationAgent)
        navigationAgent->updateRotation = true;  // from now on it faces where it runs
    // Until this line hitPoint is 0 and the unit counts as dead, so the trigger handlers ignore
    // contacts with it.
    hitPoint = maxHitPoint;
    listCloseEnemy.clear();
    if (Engine::Animator* animator = GetAnimator())
        animator->SetTrigger(ID_RUN);
    if (isEnemy) {
        strengthMultiply = 1;
    } else {
        strengthMultiply = StrengthFactor(barPercentage);
        PlayStartFx();
    }
}

void BaseCharacter::SetIdle() {
    isFighting = false;
    // Standing in its block it keeps the block's facing: the crowd's nudges between neighbours at rest
    // would otherwise turn it round, and a soldier of the player's army would show its face.
    if (navigationAgent)
        navigationAgent->updateRotation = false;
    if (Engine::Animator* animator = GetAnimator())
        animator->SetTrigger(ID_IDLE);
}

void BaseCharacter::PrepareFight() {
    if (Engine::Animator* animator = GetAnimator())
        animator->SetTrigger(ID_PREPARE);
}

void BaseCharacter::Celebrate() {
    if (Engine::Animator* animator = GetAnimator())
        animator->SetTrigger(ID_WIN);
}

void BaseCharacter::OnTriggerEnter(Engine::Collider& other) {
    if (!IsAlive())
        return;
    auto* unit = other.GetGameObject().GetComponent<CharacterMelee>();
    if (!unit || unit->isEnemy == isEnemy)
        return;
    ScheduleHitFx();
    // A fresh contact replaces the current target, so the unit turns to whoever it has just met
    // instead of walking on to a distant one.
    currentMoveTarget = unit;
    listCloseEnemy.emplace_back(unit);
    if (Engine::Animator* animator = GetAnimator()) {
        animator->SetInteger(ID_STANCE, Engine::Random::Range(0, 4));
        animator->SetTrigger(ID_FIGHT);
    }
}

void BaseCharacter::ScheduleHitFx() {
    Invoke("PlayHitFx", 0.5f, [this] { PlayHitFx(); });
}

void BaseCharacter::OnTriggerExit(Engine::Collider& other) {
    if (!IsAlive())
        return;
    auto* unit = other.GetGameObject().GetComponent<CharacterMelee>();
    if (!unit || unit->isEnemy == isEnemy)
        return;
    // Removes one entry per ended contact, so a unit listed twice stays listed once. Units that
    // died in contact may remain here, which is why readers go through AliveCloseEnemies.
    auto it = std::find_if(listCloseEnemy.begin(), listCloseEnemy.end(),
                           [unit](const Engine::Ref<CharacterMelee>& close) { return close.Get() == unit; });
    if (it != listCloseEnemy.end())
        listCloseEnemy.erase(it);
}

// The result refers to a member buffer reused to avoid allocating every frame; the next call on
// this unit overwrites it.
const std::vector<CharacterMelee*>& BaseCharacter::AliveCloseEnemies() {
    m_AliveScratch.clear();
    for (const auto& close : listCloseEnemy)
        if (CharacterMelee* unit = close.Get(); unit && unit->IsAlive())
            m_AliveScratch.push_back(unit);
    return m_AliveScratch;
}

// One fighting frame: steer by the pointer, hit the touching enemies, keep a target, walk to it at the
// speed the distance asks for. Damage is per frame, not per second: the bus holds the game at 60 fps.
void BaseCharacter::FightStep(bool hitsAllWhenBig) {
    if (!IsAlive() || !isFighting)
        return;
    Engine::Animator* animator = GetAnimator();

    if (Engine::Input::GetMouseButtonDown(0) && mainCam && navigationAgent) {
        Engine::Ray ray = mainCam->ScreenPointToRay(Engine::Input::MousePosition());
        Engine::RaycastHit hit;
        if (Engine::Physics::Raycast(ray, hit))
            navigationAgent->SetDestination(hit.point);
    }

    const std::vector<CharacterMelee*>& close = AliveCloseEnemies();
    if (!close.empty()) {
        // With a base of 0.1 and a release at meter position 0, a hit takes about 0.198, so a unit
        // of 10 hit points falls on the 51st.
        float damage = damageMultiplier * (isEnemy ? 1.0f : strengthMultiply);
        if (hitsAllWhenBig && IsBigUnit()) {
            // The list was filtered before the first hit; one that falls to an earlier hit of this
            // frame (a unit can be listed twice after a missed end of contact) must not die again.
            for (CharacterMelee* unit : close)
                if (unit->IsAlive())
                    unit->TakeDamage(damage);
        } else {
            // Sampling needs at least one element, which the enclosing test guarantees.
            RandomUtils::Sample(close)->TakeDamage(damage);
        }
    }
    if (animator)
        animator->SetInteger(ID_CLOSE_ENEMIES, static_cast<int>(close.size()));

    CharacterMelee* target = currentMoveTarget.Get();
    // The random pick is not tested for life; a dead one fails this check at the next step and is
    // drawn again.
    if (!target || !target->IsAlive()) {
        const UnitList& opponents = isEnemy ? listAlly() : listEnemy();
        if (!opponents.empty()) {
            currentMoveTarget = RandomUtils::Sample(opponents);
            target = currentMoveTarget.Get();
        }
    }

    if (!navigationAgent || !navigationAgent->Enabled())
        return;
    if (target)
        navigationAgent->SetDestination(target->GetTransform().Position());
    float distance = Engine::Distance(navigationAgent->Destination(), GetTransform().Position());
    // Out of contact, a distance of 2 gives 1.6, raised to 2.5; 4 gives 3.2; 6 gives 4.8, cut to
    // 4. In contact the unit slows to 1, even if this frame's hits killed everyone touching it.
    float speed = close.empty() ? Engine::Clamp(0.8f * distance, 2.5f, 4.0f) : 1.0f;
    navigationAgent->SetSpeed(speed);
    if (animator)
        animator->SetFloat(ID_SPEED, navigationAgent->Speed());
}

// Callers check IsAlive first: nothing here stops a second call on a dead unit from running Die
// and onDead again.
void BaseCharacter::TakeDamage(float damage) {
    hitPoint -= damage;
    if (heathBar)
        heathBar->SetPercentage(hitPoint / maxHitPoint);
    if (hitPoint > 0)
        return;
    Die();
}

void BaseCharacter::Die() {
    if (Engine::Animator* animator = GetAnimator()) {
        animator->SetBool(ID_IS_DEAD, true);
        animator->SetTrigger(ID_DEAD);
        animator->SetInteger(ID_DEAD_STYLE, Engine::Random::Range(0, 4));
    }
    if (navigationAgent)
        navigationAgent->SetEnabled(false);
    if (capsuleCollider)
        capsuleCollider->SetEnabled(false);
    if (skinnedMeshRenderer) {
        // A reference into the material, so the assignment below recolours the unit: hue and
        // saturation stay and brightness becomes 0.5, turning pure red into dark red.
        Engine::Color& color = skinnedMeshRenderer->material.color;
        Engine::Hsv hsv = Engine::RGBToHSV(color);
        color = Engine::HSVToRGB(hsv.h, hsv.s, 0.5f);
    }
    // Runs after hitPoint has dropped to zero or below and the body is disabled, so the callback
    // already sees this unit as dead.
    if (onDead)
        onDead();
    Invoke("TurnIntoFlat", 1.0f, [this] { TurnIntoFlat(); });
}

void BaseCharacter::TurnIntoFlat() {
    if (!skinnedMeshRenderer)
        return;
    Engine::Material& material = skinnedMeshRenderer->material;
    material.shader = Engine::kShaderUnlitColor;
    material.color.a = 0.1f;
}

// Big units fall back to the ordinary effects when they have none of their own. An empty list
// skips the sound too, while a null entry skips only the effect. The call is delayed and does not
// check for life, so it can still play for a unit that has since died.
void BaseCharacter::PlayHitFx() {
    const auto& list = (IsBigUnit() && !hitFxBig.empty()) ? hitFxBig : hitFx;
    if (list.empty())
        return;
    Engine::ParticleEffect* effect = RandomUtils::Sample(list);
    if (effect)
        Restart(*effect, true);
    PlaySoundAt(IsBigUnit() ? SoundEffect::BigHit : SoundEffect::SwordHit, screenPosition());
}

void BaseCharacter::PlayStartFx() {
    if (startFx)
        Restart(*startFx, true);
}

}  // namespace ArmyBattle
