#include "platform/data/PlayerPrefs.h"

namespace Engine {

PreferenceStore& PlayerPrefs::Store() {
    // Never destroyed: objects with static lifetime (the logger among them) may already be gone when
    // the process ends, so the quit path closes the store instead.
    static PreferenceStore* store = new PreferenceStore();
    return *store;
}

PrefsOpenResult PlayerPrefs::Open(const std::filesystem::path& dataDir) {
    return Store().Open(dataDir);
}

void PlayerPrefs::UseInMemory() {
    Store().Close();
}

void PlayerPrefs::CloseWithoutSaving() {
    Store().CloseWithoutSaving();
}

bool PlayerPrefs::Close() {
    return Store().Close();
}

}  // namespace Engine
