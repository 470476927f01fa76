// TComponentGuard: what code that fires an event relies on when the handler
// frees the component. Under the sanitizers a guard read after its component
// went would be reported as a use of freed memory.
#include "vcl/core/Classes.h"

#include <gtest/gtest.h>

namespace {

// Frees itself from its "event", as a handler closing its dialog does, and
// checks the guard the way the library's event sites do.
class TSelfFreeing : public TComponent {
public:
    using TComponent::TComponent;
    TNotifyEvent OnEvent;
    int After = 0;

    // Returns whether it was still there to count the event.
    bool Fire() {
        TComponentGuard alive(this);
        if (OnEvent) OnEvent(this);
        if (!alive) return false;
        ++After;
        return true;
    }
};

TEST(ComponentGuard, ClearedByTheDestructorOnly) {
    auto* c = new TSelfFreeing(nullptr);
    TWeakRef<TSelfFreeing> ref(c);
    EXPECT_TRUE(ref.Alive());
    EXPECT_EQ(ref.Get(), c);
    EXPECT_TRUE(c->Fire());
    EXPECT_EQ(ref->After, 1);
    delete c;
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.Get(), nullptr);

    TComponentGuard none(nullptr);
    EXPECT_FALSE(none.Alive());
}

// Nested firings: the handler of the outer event fires it again, and the
// inner handler frees the component. Every level must see it gone.
TEST(ComponentGuard, NestedFiringsAllSeeTheEnd) {
    auto* c = new TSelfFreeing(nullptr);
    int depth = 0;
    bool innerSawIt = true;
    c->OnEvent = [&](TObject* sender) {
        auto* self = static_cast<TSelfFreeing*>(sender);
        if (++depth == 1)
            innerSawIt = self->Fire();
        else
            delete self;
    };
    EXPECT_FALSE(c->Fire());
    EXPECT_FALSE(innerSawIt);
    EXPECT_EQ(depth, 2);
}

// An owner freed by the handler takes its components with it; guards on
// the owned ones are cleared as well, and guards that went before the end
// left nothing behind in the component.
TEST(ComponentGuard, OwnedComponentsAndFinishedGuards) {
    auto* owner = new TComponent(nullptr);
    auto* child = new TSelfFreeing(owner);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(child->Fire());
    child->OnEvent = [owner](TObject*) { delete owner; };
    TWeakRef<TComponent> ownerRef(owner);
    EXPECT_FALSE(child->Fire());
    EXPECT_FALSE(ownerRef);
}

} // namespace
