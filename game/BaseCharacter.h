#pragma once
// One soldier of either army: the state and behaviour both unit kinds share. A unit is a copy of the
// unit template, spawned, laid out and released by the game controller; once released it picks a target
// in the other army, walks to it over the navmesh and damages the enemies its body touches every frame.
// At zero hit points it stops, darkens, reports its death and a second later turns flat. Main thread.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace Engine {
class Animator;
class Camera;
class CapsuleCollider;
class Collider;
class NavMeshAgent;
class ParticleEffect;
class SkinnedMeshRenderer;
}  // namespace Engine

namespace ArmyBattle {

class CharacterMelee;
class GameController;
class HeathBar;

class BaseCharacter : public Engine::Component {
public:
    using UnitList = std::vector<Engine::Ref<CharacterMelee>>;

    // The ids of the animation parameters the template's animator must define.
    static const int ID_IDLE;
    static const int ID_PREPARE;
    static const int ID_RUN;
    static const int ID_STANCE;
    static const int ID_FIGHT;
    static const int ID_CLOSE_ENEMIES;
    static const int ID_SPEED;
    static const int ID_IS_DEAD;
    static const int ID_DEAD;
    static const int ID_DEAD_STYLE;
    static const int ID_WIN;

    // ---- set in the template -----------------------------------------------------------------------
    HeathBar* heathBar = nullptr;
    std::vector<Engine::ParticleEffect*> hitFx;     // at least one
    std::vector<Engine::ParticleEffect*> hitFxBig;  // may be empty
    Engine::ParticleEffect* startFx = nullptr;

    // ---- state ---------------------------------------------------------------------------------------
    float maxHitPoint = 10;             // set with IsBigUnit: 10, or 50 for a big unit
    float hitPoint = 0;                 // the unit is alive exactly while this is above 0
    bool isEnemy = false;               // set by the controller at spawn
    Engine::Camera* mainCam = nullptr;  // found before the first frame; may be none
    Engine::NavMeshAgent* navigationAgent =
        nullptr;                               // on the unit's own object; found before the first frame
    bool isFighting = false;                   // between release and the next idle
    GameController* gameController = nullptr;  // set at release
    Engine::CapsuleCollider* capsuleCollider = nullptr;  // the body; found before the first frame
    Engine::SkinnedMeshRenderer* skinnedMeshRenderer =
        nullptr;                                    // the visible body; found before the first frame
    UnitList listCloseEnemy;                        // other-army units touching this body; may hold dead ones
    Engine::Ref<CharacterMelee> currentMoveTarget;  // the unit it walks to; may be none
    std::function<void()> onDead;                   // set at release; called once, at death
    float strengthMultiply = 0;                     // damage factor set at release
    float damageMultiplier = 0;                     // base damage per frame, given at release

    bool IsAlive() const { return hitPoint > 0; }
    bool IsBigUnit() const { return m_IsBigUnit; }
    /// Big units are drawn at scale kBigUnitScale with 50 hit points; others at kUnitScale with 10.
    void SetIsBigUnit(bool isBigUnit);
    static constexpr float kUnitScale = 0.3f;
    static constexpr float kBigUnitScale = 0.6f;
    /// The player's army and the enemy army of the controller; empty before release.
    const UnitList& listAlly() const;
    const UnitList& listEnemy() const;
    /// The unit's world position projected by mainCam (screen pixels from the bottom-left corner).
    Engine::Vector3 screenPosition() const;

    /// Release: full hit points, the damage factor from the meter position (player units only).
    virtual void StartFight(float barPercentage, float damageMultiplier);
    void SetIdle();
    void PrepareFight();
    void Celebrate();
    /// Lowers the hit points and the health bar; at zero or below the unit dies (once).
    void TakeDamage(float damage);
    /// The unlit, translucent look of a unit dead for a second.
    void TurnIntoFlat();
    void PlayHitFx();
    void PlayStartFx();

    /// The first animator among the unit's children, found on first use; may be none.
    Engine::Animator* GetAnimator();

    /// The damage factor of a player unit released at meter position p: 2 e^(-3p - 0.3) + 0.5.
    static float StrengthFactor(float barPercentage);

protected:
    void Start() override;
    void OnTriggerEnter(Engine::Collider& other) override;
    void OnTriggerExit(Engine::Collider& other) override;

    /// The living units of listCloseEnemy, in order, into the reused scratch list.
    const std::vector<CharacterMelee*>& AliveCloseEnemies();
    /// The per-frame step of both kinds; `hitsAllWhenBig` chooses the melee rule for big units.
    void FightStep(bool hitsAllWhenBig);
    /// Plays this kind's hit effect half a second after a contact begins.
    virtual void ScheduleHitFx();

private:
    void Die();
    Engine::Animator* m_Animator = nullptr;  // found on first use
    bool m_IsBigUnit = false;
    std::vector<CharacterMelee*> m_AliveScratch;
};

}  // namespace ArmyBattle
