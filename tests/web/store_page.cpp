// The page's life and its saved game, in a real browser, without the game: the web host runs an empty
// scene whose one component counts the pauses it is sent in the preference store and saves at once,
// as the game saves when it is sent to the background. Module.storePage shows {pauses, frames, keys}
// (keys: every stored key, one a line).
// tests/web/store_test.py hides the tab, reloads the page and checks what survived.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/PlayerPrefs.h"
#include "platform/web/WebHost.h"

namespace {

class PauseCounter : public Engine::Component {
public:
    void Update() override {
        ++m_Frames;
        Show();
    }
    void OnApplicationPause(bool paused) override {
        if (!paused)
            return;
        Engine::PlayerPrefs::SetInt("pauses", Engine::PlayerPrefs::GetInt("pauses") + 1);
        Engine::PlayerPrefs::Save();
        Show();
    }

private:
    void Show() const {
        std::string keys;
        for (const std::string& key : Engine::PlayerPrefs::Store().Keys())
            keys += key + "\n";
        EM_ASM({ Module['storePage'] = ({pauses : $0, frames : $1, keys : UTF8ToString($2)}); },
               Engine::PlayerPrefs::GetInt("pauses"), m_Frames, keys.c_str());
    }
    int m_Frames = 0;
};

}  // namespace

int main() {
    const std::filesystem::path dataDir = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "armybattle";
    if (auto refusal = Engine::WebHost::StoreRefusal(dataDir); !refusal.empty()) {
        std::fprintf(stderr, "Cannot open the saved game: %s\n", refusal.c_str());
        return 1;
    }
    if (auto store = Engine::PlayerPrefs::Open(dataDir); !store) {
        std::fprintf(stderr, "Cannot open the saved game: %s\n", store.error.c_str());
        return 1;
    }
    static Engine::WebHost host({.storeDir = dataDir});
    host.LoadScene([] { Engine::CreateObject("Counter").AddComponent<PauseCounter>(); });
    host.Start([] { Engine::PlayerPrefs::Close(); });
    return 0;
}
