#pragma once

#include <QObject>

namespace kinlo::testing {

// Stands in for the module's `Navigator` singleton in view tests: records what the views asked for.
class TestNavigator : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canGoBack READ canGoBack WRITE setCanGoBack NOTIFY canGoBackChanged)

public:
    using QObject::QObject;

    bool canGoBack() const { return _canGoBack; }
    void setCanGoBack(bool canGoBack);

    Q_INVOKABLE void pop() { ++_pops; }
    Q_INVOKABLE void exitSdk() { ++_exits; }

    int pops() const { return _pops; }
    int exits() const { return _exits; }
    void reset();

signals:
    void canGoBackChanged();

private:
    bool _canGoBack = false;
    int _pops = 0;
    int _exits = 0;
};

}  // namespace kinlo::testing
