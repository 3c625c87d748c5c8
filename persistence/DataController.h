#pragma once
// Loads the player's progress record into the data pool when created and writes it back to the
// secure store when the app is paused or quits. It wakes before every component that takes the
// record from the pool (its execution order is early), so no reader holds a stale default record.
//
// Besides pause and quit, the game saves at its checkpoints (SaveCheckpoint: a game over, a granted
// reward), so that an app killed without warning loses at most the fight in progress.
//
// A stored record that reads is always played on: a level or soldier count beyond what the game can
// field is brought within the bound (one warning), and every other value, negative ones included, is
// kept as stored. A stored record that cannot be decrypted, fails its digest, does not parse or has a
// member of the wrong type is never replaced unseen: before anything is written over it, its stored
// text is copied to the plain store under "PlayerData.damaged.<UTC timestamp>" and an error says so;
// the game then starts from the defaults. A save that fails is logged at error level.

#include <memory>
#include <string_view>

#include "persistence/PlayerSecret.h"
#include "platform/core/Component.h"

namespace Qarn {

class IDataService;
class IDataProvider;

class DataController final : public Engine::Component {
public:
    static constexpr std::string_view PLAYER_DATA_KEY = "PlayerData";
    /// Wakes before the default order of 0, so the record is in the pool before the game reads it.
    static constexpr int kExecutionOrder = -100;

    int ExecutionOrder() const override { return kExecutionOrder; }

    /// The record being saved; none before the first frame.
    std::shared_ptr<PlayerSecret> playerData;
    /// The secure store; none before the controller wakes. Not owned.
    IDataService* dataService = nullptr;
    /// The game's bounds for the stored record (set in the scene); a stored level or soldier count beyond
    /// them is brought down to them.
    PlayerSecretBounds recordBounds;

    /// Writes the record and saves the store, so that every change made since the last save (the
    /// record's and any other key's) becomes durable in one commit. Does nothing before the controller
    /// has its store.
    /// False when the store could not be saved (logged at error level; the record stays in memory).
    bool SaveCheckpoint();
    /// Writes the record to the secure store without saving: whichever save of the store comes next
    /// makes it durable together with the other keys written meanwhile (the game keeps the keys that
    /// must change with the record in step this way). Does nothing before the controller has its store.
    void WriteRecord();

    /// Where the damaged record was kept in this run, empty when none was damaged.
    const std::string& DamagedRecordKey() const { return m_DamagedKey; }

protected:
    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    void LoadData();
    bool SaveData();
    IDataService& Secure();

    IDataProvider* m_ServicesController = nullptr;  // the services controller; not owned
    std::string m_DamagedKey;
};

}  // namespace Qarn
