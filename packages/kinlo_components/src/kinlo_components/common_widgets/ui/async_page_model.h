#pragma once

#include <QtQml/qqmlregistration.h>

#include <functional>

#include "kinlo_components/navigation/ui/navigator.h"
#include "kinlo_runtime/state/async_value.h"
#include "kinlo_runtime/state/container.h"

namespace kinlo {

// Base of a page model that shows one loading unit: `state` says which view `AsyncPageView` shows.
// A refresh keeps showing the content; a first load or a reload shows the loading view.
// QML types name their base with its namespace (here and in every page model): Qt 6.4's type
// registrar does not resolve an unqualified base inside a namespace and leaves the type without its
// prototype in the module's qmltypes, so tools such as qmllint would not see it is a QObject.
class AsyncPageModel : public kinlo::PageModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of page models that load")
    Q_PROPERTY(kinlo::AsyncPageModel::State state READ state NOTIFY stateChanged)

public:
    enum class State { Loading, Content, Error };
    Q_ENUM(State)

    using PageModel::PageModel;

    State state() const { return _state; }

signals:
    void stateChanged();

protected:
    // Follows `unit` for as long as the page lives: `onContent` gets each value shown, before the
    // state turns to Content.
    template <class T>
    void follow(const UnitHandle<AsyncValue<T>>& unit, std::function<void(const T&)> onContent) {
        _unit = container().listen<AsyncValue<T>>(
            unit,
            [this, onContent = std::move(onContent)](const AsyncValue<T>& value) {
                const State next = value.when([](const T&) { return State::Content; },
                                              [](std::exception_ptr) { return State::Error; },
                                              [] { return State::Loading; });
                if (next == State::Content) onContent(value.value());
                setState(next);
            },
            true);
    }
    void setState(State state);

private:
    State _state = State::Loading;
    Subscription _unit;
};

}  // namespace kinlo
