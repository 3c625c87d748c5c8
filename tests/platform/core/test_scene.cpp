// Objects, transforms, handles, finding, templates and scene loads.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Template.h"
#include "platform/core/World.h"
#include "tests/platform/core/Recorder.h"

using namespace Engine;
using EngineTest::Journal;
using EngineTest::Recorder;

namespace {

// Compares each axis on its own, with room for the rounding that rotations leave in floats. The
// checks do not stop the test, and a failure is reported at a line in here, not at the caller's.
void ExpectNear(Vector3 actual, Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Two empty types with nothing but their type to tell them apart, which is what the lookups by
// type need.
class Marker : public Component {};
class OtherMarker : public Component {};

}  // namespace

TEST(Transform, ChildrenKeepTheirOrderAndWorldValuesFollowTheParent) {
    World world;
    GameObject& parent = world.CreateObject("parent");
    parent.GetTransform().SetLocalPosition({10, 0, 0});
    parent.GetTransform().SetLocalEulerAngles({0, 90, 0});
    parent.GetTransform().SetLocalScale({2, 2, 2});
    GameObject& a = world.CreateObject("a", &parent.GetTransform());
    GameObject& b = world.CreateObject("b", &parent.GetTransform());
    // Traced outwards: (0, 0, 1) scaled by 2 is (0, 0, 2), turned by 90 degrees about y it is (2,
    // 0, 0), and moved by the parent's 10 it ends at (12, 0, 0).
    a.GetTransform().SetLocalPosition({0, 0, 1});

    ASSERT_EQ(parent.GetTransform().ChildCount(), 2);
    EXPECT_EQ(&parent.GetTransform().GetChild(0), &a.GetTransform());
    EXPECT_EQ(b.GetTransform().SiblingIndex(), 1);
    // Rotating +90 degrees about y turns forward (z) into right (x); the scale doubles the offset.
    ExpectNear(a.GetTransform().Position(), {12, 0, 0});
    // The direction keeps unit length: the parent's scale of 2 does not enter it.
    ExpectNear(a.GetTransform().Forward(), {1, 0, 0});
    // The child's own world position must come back as its local origin, which takes undoing move,
    // turn and scale in the reverse order.
    ExpectNear(a.GetTransform().InverseTransformPoint({12, 0, 0}), {0, 0, 0});
}

// A grandparent that turns, scales, both or neither, under a parent that only moves: world points and
// rotations of the grandchild go through every level, and back.
TEST(Transform, WorldValuesGoThroughParentsThatTurnScaleOrOnlyMove) {
    World world;
    // Seen from the grandparent the child is at (1, 0, 1). Turned by 90 degrees that is (1, 0,
    // -1), doubled (2, 0, -2), and moved by 10 it gives the last case's (12, 0, -2). The other
    // cases leave out the turn, the scale or both.
    struct Case {
        Vector3 degrees, scale, expected;
    };
    // The grandchild at (0, 0, 1) below a parent at (1, 0, 0) below a grandparent at (10, 0, 0).
    for (Case c : {Case{{0, 0, 0}, {1, 1, 1}, {11, 0, 1}}, Case{{0, 90, 0}, {1, 1, 1}, {11, 0, -1}},
                   Case{{0, 0, 0}, {2, 2, 2}, {12, 0, 2}}, Case{{0, 90, 0}, {2, 2, 2}, {12, 0, -2}}}) {
        GameObject& grandparent = world.CreateObject("grandparent");
        grandparent.GetTransform().SetLocalPosition({10, 0, 0});
        grandparent.GetTransform().SetLocalEulerAngles(c.degrees);
        grandparent.GetTransform().SetLocalScale(c.scale);
        GameObject& parent = world.CreateObject("parent", &grandparent.GetTransform());
        parent.GetTransform().SetLocalPosition({1, 0, 0});
        Transform& child = world.CreateObject("child", &parent.GetTransform()).GetTransform();
        child.SetLocalPosition({0, 0, 1});

        ExpectNear(child.Position(), c.expected);
        ExpectNear(child.InverseTransformPoint(c.expected), {0, 0, 0});
        // A world position has to be turned into a local one through both ancestors; reading it
        // back shows that the two directions agree.
        child.SetPosition({3, 0, 4});
        ExpectNear(child.Position(), {3, 0, 4});
        // A turn of -90 degrees about y points forward at -x in the world, whatever the ancestors
        // do. Taking out the grandparent's +90 degrees leaves -z as the local direction.
        child.SetRotation(EulerToQuaternion({0, -90, 0}));
        ExpectNear(child.Forward(), {-1, 0, 0});
        // In its parent's space: the grandparent's turn taken out.
        ExpectNear(child.LocalRotation() * kVectorForward,
                   c.degrees.y != 0 ? Vector3{0, 0, -1} : Vector3{-1, 0, 0});
        // Removes the whole tree at once, so each case starts from an empty world.
        world.DestroyImmediate(grandparent);
    }
}

// The flag of SetParent chooses what stays the same: with true the world values are kept and the
// local ones recomputed, with false the local ones are kept and the object may jump.
TEST(Transform, ReparentingKeepsOrResetsTheWorldPosition) {
    World world;
    GameObject& from = world.CreateObject("from");
    GameObject& to = world.CreateObject("to");
    to.GetTransform().SetPosition({5, 0, 5});
    to.GetTransform().SetLocalScale({2, 2, 2});
    GameObject& child = world.CreateObject("child", &from.GetTransform());
    child.GetTransform().SetLocalPosition({1, 2, 3});

    child.GetTransform().SetParent(&to.GetTransform(), true);
    ExpectNear(child.GetTransform().Position(), {1, 2, 3});
    // The new parent has a scale of 2, so the child's local scale has to shrink to a half for its
    // world scale to stay 1.
    ExpectNear(child.GetTransform().LossyScale(), {1, 1, 1});
    EXPECT_EQ(from.GetTransform().ChildCount(), 0);

    child.GetTransform().SetParent(&from.GetTransform(), false);
    ExpectNear(child.GetTransform().LocalPosition(),
               {-2, 1, -1});  // local values kept: (1,2,3)-(5,0,5) halved
    // This parent sits at the origin, unturned and unscaled, so local and world position are the
    // same.
    ExpectNear(child.GetTransform().Position(), child.GetTransform().LocalPosition());
}

// A loop of parents would leave every walk up or down the tree without an end. The refused call
// must change neither link: the root still has no parent and the leaf still has the root.
TEST(Transform, RefusesToBecomeItsOwnDescendant) {
    Log::SetConsoleEnabled(false);
    World world;
    GameObject& root = world.CreateObject("root");
    GameObject& leaf = world.CreateObject("leaf", &root.GetTransform());
    root.GetTransform().SetParent(&leaf.GetTransform());
    EXPECT_EQ(root.GetTransform().Parent(), nullptr);
    EXPECT_EQ(leaf.GetTransform().Parent(), &root.GetTransform());
    Log::SetConsoleEnabled(true);
}

// A frame visits every unit's object and transform, and units read the transforms of others: a scene's
// objects and transforms lie side by side, not among everything else allocated with them.
TEST(Transform, AScenesObjectsAndTransformsLieSideBySide) {
    World world;
    std::vector<GameObject*> objects;
    for (int i = 0; i < 2000; ++i) {
        objects.push_back(&world.CreateObject("unit"));
        // A component is created between every two objects, so objects and transforms would not
        // end up as neighbours if all of them were simply allocated one after another.
        objects.back()->AddComponent<Marker>();
    }
    // Counts the consecutive objects whose addresses differ by exactly one element. Either
    // direction counts, since freed slots may be handed out backwards. 2000 objects make 1999
    // pairs, so the bound of 1800 leaves about a tenth for gaps.
    auto neighbours = [&](auto address, std::ptrdiff_t stride) {
        int count = 0;
        for (std::size_t i = 1; i < objects.size(); ++i) {
            // The pointers are taken as char pointers so that the difference is in bytes, the unit
            // of the sizeof passed as stride.
            std::ptrdiff_t apart = reinterpret_cast<const char*>(address(*objects[i])) -
                                   reinterpret_cast<const char*>(address(*objects[i - 1]));
            count += apart == stride || apart == -stride ? 1 : 0;
        }
        return count;
    };
    // Slots freed by earlier worlds are taken first, in whatever order they were freed in.
    EXPECT_GT(neighbours([](GameObject& o) { return &o.GetTransform(); }, sizeof(Transform)), 1800);
    EXPECT_GT(neighbours([](GameObject& o) { return &o; }, sizeof(GameObject)), 1800);
}

// The round trip is compared as rotations, not as angles, because several sets of angles describe
// the same turn; a pitch of 300, for instance, may come back in another form.
TEST(Math, EulerAnglesRoundTrip) {
    const Vector3 cases[] = {{0, 0, 0}, {30, 45, 60}, {10, 200, 350}, {300, 10, 90}, {45, 0, 0}};
    for (Vector3 angles : cases) {
        Quaternion q = EulerToQuaternion(angles);
        Quaternion back = EulerToQuaternion(QuaternionToEuler(q));
        // For unit quaternions a dot product of 1 means the same rotation. The absolute value is
        // needed because q and -q turn alike but give -1.
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f)
            << angles.x << "," << angles.y << "," << angles.z;
    }
    // With the pitch well inside 90 degrees the angles themselves are expected back.
    ExpectNear(QuaternionToEuler(EulerToQuaternion({30, 45, 60})), {30, 45, 60});
}

TEST(Handles, TurnFalsyWhenTheirObjectGoesAndNeverDangle) {
    World world;
    GameObject& object = world.CreateObject("unit");
    Marker& marker = object.AddComponent<Marker>();
    Ref<GameObject> objectRef(&object);
    Ref<Marker> markerRef(&marker);
    // A handle to a derived component converts to one of its base type and follows the same
    // object's lifetime.
    Ref<Component> widened = markerRef;

    world.Destroy(object);
    EXPECT_TRUE(objectRef) << "Destroy takes effect at the end of the frame";
    // The step completes the frame, and with it the pending destruction; the component goes along
    // with its object.
    world.Step(1.0 / 60);
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(markerRef);
    EXPECT_TRUE(widened == nullptr);
    EXPECT_EQ(markerRef.Get(), nullptr);

    // A new object may reuse the slot, but not the generation.
    GameObject& next = world.CreateObject("next");
    // Checked again after the new object exists: a handle that compared only the address could
    // come back to life here and point at a stranger.
    EXPECT_FALSE(objectRef);
    EXPECT_TRUE(Ref<GameObject>(&next));
}

// Unlike Destroy, this needs no step. Removing a component leaves its object in place, whereas
// removing an object takes its children along, so the count of both drops to 0.
TEST(Handles, DestroyImmediateRemovesAComponentAndItsChildrenAtOnce) {
    World world;
    GameObject& parent = world.CreateObject("parent");
    GameObject& child = world.CreateObject("child", &parent.GetTransform());
    Ref<GameObject> childRef(&child);
    Marker& marker = parent.AddComponent<Marker>();
    Ref<Marker> markerRef(&marker);

    world.DestroyImmediate(marker);
    EXPECT_FALSE(markerRef);
    EXPECT_EQ(parent.GetComponent<Marker>(), nullptr);

    world.DestroyImmediate(parent);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(world.ObjectCount(), 0u);
}

// The hidden object is created first on purpose: the plain search has to pass over it, and the
// search that includes inactive ones has to return it as the earlier of the two. The OtherMarker
// must not be counted in either list.
TEST(Find, FirstActiveInstanceOrInactiveOnRequest) {
    World world;
    GameObject& hidden = world.CreateObject("hidden");
    Marker& hiddenMarker = hidden.AddComponent<Marker>();
    hidden.SetActive(false);
    GameObject& parent = world.CreateObject("parent");
    GameObject& shown = world.CreateObject("shown", &parent.GetTransform());
    Marker& shownMarker = shown.AddComponent<Marker>();
    world.CreateObject("other").AddComponent<OtherMarker>();

    EXPECT_EQ(world.FindObjectOfType<Marker>(), &shownMarker);
    EXPECT_EQ(world.FindObjectOfType<Marker>(true), &hiddenMarker);
    EXPECT_EQ(world.FindObjectsOfType<Marker>().size(), 1u);
    EXPECT_EQ(world.FindObjectsOfType<Marker>(true).size(), 2u);

    parent.SetActive(false);  // an inactive parent hides its children too
    EXPECT_EQ(world.FindObjectOfType<Marker>(), nullptr);
    // The object's own flag is untouched by its parent's; only the state in the hierarchy combines
    // the two.
    EXPECT_FALSE(shown.ActiveInHierarchy());
    EXPECT_TRUE(shown.ActiveSelf());
}

// A component is active and enabled while it is enabled and its object is active in the hierarchy,
// whenever it was added and whichever ancestor changes.
TEST(Activity, AComponentFollowsItsObjectAndEveryAncestor) {
    World world;
    GameObject& root = world.CreateObject("root");
    GameObject& middle = world.CreateObject("middle", &root.GetTransform());
    middle.SetActive(false);
    // Both the object and its component are made under a parent that is already inactive, so the
    // state has to be taken over at creation and not only when an ancestor changes.
    GameObject& leaf = world.CreateObject("leaf", &middle.GetTransform());
    Marker& addedWhileHidden = leaf.AddComponent<Marker>();
    EXPECT_FALSE(addedWhileHidden.IsActiveAndEnabled());
    EXPECT_FALSE(leaf.GetTransform().IsActiveAndEnabled());

    middle.SetActive(true);
    EXPECT_TRUE(addedWhileHidden.IsActiveAndEnabled());
    root.SetActive(false);
    EXPECT_FALSE(addedWhileHidden.IsActiveAndEnabled());
    // Here the parent is active and only the grandparent is not, so looking one level up would
    // give the wrong answer.
    Marker& addedBelowAHiddenRoot = leaf.AddComponent<Marker>();
    EXPECT_FALSE(addedBelowAHiddenRoot.IsActiveAndEnabled());

    GameObject& elsewhere = world.CreateObject("elsewhere");
    // Changing the parent has to bring the state up to date just as SetActive does, for all
    // components of the moved object.
    leaf.GetTransform().SetParent(&elsewhere.GetTransform());  // out from under the hidden root
    EXPECT_TRUE(addedWhileHidden.IsActiveAndEnabled());
    EXPECT_TRUE(addedBelowAHiddenRoot.IsActiveAndEnabled());
    // Switching off one component leaves its sibling on the same object active.
    addedWhileHidden.SetEnabled(false);
    EXPECT_FALSE(addedWhileHidden.IsActiveAndEnabled());
    EXPECT_TRUE(addedBelowAHiddenRoot.IsActiveAndEnabled());
    leaf.GetTransform().SetParent(&root.GetTransform());  // back under it
    EXPECT_FALSE(addedBelowAHiddenRoot.IsActiveAndEnabled());
    // The component still reaches its object's transform after two changes of parent.
    EXPECT_EQ(&addedBelowAHiddenRoot.GetTransform(), &leaf.GetTransform());
}

// The builder runs once for each Instantiate, and "built" is written before any Awake: waking
// waits until the tree is complete, so the body can already find the head when it wakes. Parents
// wake before their children.
TEST(Template, EachCopyIsAFreshTreeWokenOnceBuilt) {
    Journal journal;  // outlives the world, whose teardown still writes to it
    World world;
    // The builder holds the world and the journal by reference, so the template and its copies may
    // be used only while both exist.
    Template unit("Unit", [&](GameObject& root) {
        root.AddComponent<Recorder>(journal, "body");
        GameObject& head = world.CreateObject("head", &root.GetTransform());
        head.AddComponent<Recorder>(journal, "head");
        journal.push_back("built");
    });
    // The copy has to carry the builder with it, as the second instance is made from the copy
    // alone.
    Template copy = unit;

    GameObject& first = unit.Instantiate();
    GameObject& second = copy.Instantiate({1, 0, 2}, kQuaternionIdentity);
    EXPECT_EQ(first.Name(), "Unit(Clone)");
    EXPECT_NE(&first, &second);
    EXPECT_EQ(second.GetTransform().Position(), Vector3(1, 0, 2));
    EXPECT_EQ(first.GetTransform().ChildCount(), 1);
    EXPECT_EQ(journal, (Journal{"built", "Awake body", "Awake head", "built", "Awake body", "Awake head"}));
}

TEST(SceneLoad, SurvivorsStayAndTheNewSceneWakesByPriorityThenCreationOrder) {
    Journal journal;  // outlives the world, whose teardown still writes to it
    World world;
    Ref<GameObject> survivor;
    Ref<GameObject> leaver;
    world.LoadScene([&] {
        GameObject& keep = world.CreateObject("keep");
        keep.AddComponent<Recorder>(journal, "keep");
        world.DontDestroyOnLoad(keep);
        survivor = Ref<GameObject>(&keep);
        leaver = Ref<GameObject>(&world.CreateObject("leave"));
    });
    // Lets the first scene run a whole frame; clearing the journal then drops what it wrote, so
    // the final comparison covers the second load alone.
    world.Step(1.0 / 60);
    journal.clear();

    world.LoadScene([&] {
        world.CreateObject("a").AddComponent<Recorder>(journal, "a");
        // Created second but woken first, because the lower number goes first; a and c share the
        // default and keep the order they were created in.
        world.CreateObject("b").AddComponent<Recorder>(journal, "b", -10);
        world.CreateObject("c").AddComponent<Recorder>(journal, "c");
    });
    EXPECT_TRUE(survivor);
    // The object that was not kept is gone as soon as LoadScene returns, without a further step.
    EXPECT_FALSE(leaver);
    // The survivor does not appear: it is neither woken a second time nor torn down by the load.
    EXPECT_EQ(journal, (Journal{"Awake b", "Awake a", "Awake c"}));
}
