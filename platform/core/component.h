// Base of the non-visual components that link to each other (the fiscal
// component, its mail and DANFE components): a name, an owner, and removal
// notices. A component that links to another asks to be told when that one
// is destroyed (FreeNotification) and drops its link in Notification; the
// registration is undone from both sides whichever is destroyed first.
//
// The owner is a reference only: C++ members own what a component creates.
#pragma once

#include <string>
#include <vector>

namespace zv {

enum class TOperation { opInsert, opRemove };

class TZvComponent {
public:
    explicit TZvComponent(TZvComponent* AOwner = nullptr) : FOwner(AOwner) {}
    virtual ~TZvComponent();

    TZvComponent(const TZvComponent&) = delete;
    TZvComponent& operator=(const TZvComponent&) = delete;

    TZvComponent* Owner() const { return FOwner; }
    std::string Name;

    // AComponent's Notification(this, opRemove) runs when this component is
    // destroyed. Asking twice registers once.
    void FreeNotification(TZvComponent* AComponent);
    void RemoveFreeNotification(TZvComponent* AComponent);

protected:
    // Called with opRemove when a component this one asked about is being
    // destroyed (it is still a TZvComponent, but no longer its own kind).
    virtual void Notification(TZvComponent* /*AComponent*/, TOperation /*Operation*/) {}

private:
    TZvComponent* FOwner;
    std::vector<TZvComponent*> FNotificar;   // told when this one goes
    std::vector<TZvComponent*> FObservados;  // those this one asked about
};

}  // namespace zv
