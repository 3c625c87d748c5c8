// Event arguments: constructors, typed read-back, handles that outlive their objects.
#include <gtest/gtest.h>

#include <string>

#include "frame/EventParam.h"
#include "platform/core/World.h"

namespace {

using Qarn::EventParam;
using Qarn::EventValue;

// Checks what an event argument holds and how it reads back: which constructor argument lands in
// which field, which typed getters answer for a stored value, and what an object handle gives once
// its object is destroyed. A getter of the wrong kind answers with nullopt or null and does not
// convert, except that an integer also reads as a float.
class Sender : public Engine::Component {};
// Never attached to an object. It is only asked for, to show that a live handle answers null for
// an unrelated type.
class Bystander : public Engine::Component {};

TEST(EventParamTest, EachConstructorFillsItsLeadingFieldsAndLeavesTheRestNone) {
    // The index equals the number of arguments given, and argument i + 1 has the value i + 1. For
    // params[2], sender reads 1, p0 reads 2 and the other four are none.
    const EventParam params[] = {EventParam(),
                                 EventParam(1),
                                 EventParam(1, 2),
                                 EventParam(1, 2, 3),
                                 EventParam(1, 2, 3, 4),
                                 EventParam(1, 2, 3, 4, 5),
                                 EventParam(1, 2, 3, 4, 5, 6)};
    for (int given = 0; given <= 6; ++given) {
        const EventParam& p = params[given];
        const EventValue* fields[] = {&p.sender, &p.p0, &p.p1, &p.p2, &p.p3, &p.p4};
        for (int i = 0; i < 6; ++i) {
            if (i < given)
                EXPECT_EQ(fields[i]->GetInt(), i + 1) << given << " given, field " << i;
            else
                EXPECT_TRUE(fields[i]->IsNone()) << given << " given, field " << i;
        }
    }
}

TEST(EventParamTest, ValuesReadBackOnlyAsTheirOwnKind) {
    // The closing nullptr is stored as none, not as an object handle that happens to be empty.
    EventParam p(true, 42, 2.5f, std::string("text"), EventValue::Box(std::pair<int, int>{3, 4}), nullptr);
    EXPECT_EQ(p.sender.GetBool(), true);
    EXPECT_EQ(p.sender.GetInt(), std::nullopt);
    EXPECT_EQ(p.p0.GetInt(), 42);
    EXPECT_EQ(p.p0.GetFloat(), 42.0);
    EXPECT_EQ(p.p0.GetBool(), std::nullopt);
    EXPECT_EQ(p.p1.GetFloat(), 2.5);
    EXPECT_EQ(p.p1.GetInt(), std::nullopt);
    ASSERT_NE(p.p2.GetText(), nullptr);
    EXPECT_EQ(*p.p2.GetText(), "text");
    // Text is kept as a string even when asked for as a boxed value, so the C string type finds
    // nothing.
    EXPECT_EQ(p.p2.GetBoxed<const char*>(), nullptr);
    ASSERT_NE((p.p3.GetBoxed<std::pair<int, int>>()), nullptr);
    EXPECT_EQ((p.p3.GetBoxed<std::pair<int, int>>()->second), 4);
    EXPECT_EQ(p.p3.GetText(), nullptr);
    EXPECT_TRUE(p.p4.IsNone());
    EXPECT_EQ(p.p4.GetObject<Sender>(), nullptr);

    EventParam copy = p;  // a boxed value is shared by copies, not copied again
    EXPECT_EQ(copy.p2.GetText(), p.p2.GetText());
}

TEST(EventParamTest, ObjectHandleAnswersItsTypeAndTurnsNoneWhenTheObjectGoes) {
    Engine::World world;
    auto& sender = world.CreateObject("S").AddComponent<Sender>();
    EventParam p(&sender, &sender.GetGameObject());
    EXPECT_EQ(p.sender.GetObject<Sender>(), &sender);
    EXPECT_EQ(p.sender.GetObject<Engine::Component>(), &sender);
    EXPECT_EQ(p.sender.GetObject<Bystander>(), nullptr);
    EXPECT_EQ(p.p0.GetObject<Engine::GameObject>(), &sender.GetGameObject());
    EXPECT_EQ(p.sender.GetInt(), std::nullopt);

    world.DestroyImmediate(sender.GetGameObject());
    // Another object may now reuse the slot; the generation tells them apart.
    auto& other = world.CreateObject("O").AddComponent<Sender>();
    EXPECT_EQ(p.sender.GetObject<Sender>(), nullptr);
    EXPECT_EQ(p.p0.GetObject<Engine::GameObject>(), nullptr);
    // The kind records what was stored, not whether it still lives, so test GetObject for null to
    // learn that the object is gone.
    EXPECT_EQ(p.sender.GetKind(), EventValue::Kind::Object);
    EXPECT_EQ(EventValue(Engine::Ref<Sender>(&other)).GetObject<Sender>(), &other);
}

}  // namespace
