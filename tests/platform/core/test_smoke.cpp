/*
 * Steps an empty world once; passing means nothing throws or crashes.
 */
#include <gtest/gtest.h>
#include "platform/core/World.h"
TEST(Smoke, Builds) { Engine::World w; w.Step(0.016); }
