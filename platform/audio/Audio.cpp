#include "platform/audio/Audio.h"

namespace Engine {

namespace {
Mixer* g_Output = nullptr;
}  // namespace

Mixer* Audio::Output() {
    return g_Output;
}

void Audio::SetOutput(Mixer* mixer) {
    g_Output = mixer;
}

}  // namespace Engine
