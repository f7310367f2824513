/*
 * Checks what a screen reader is offered by the shared QML parts. A small QML scene is loaded
 * through the view harness, the accessibility tree Qt builds for it is written out as indented
 * text, and that text is compared with the expected one. A last test goes the other way and
 * triggers the press action through the accessibility interface, then reads counters in the scene
 * to see which taps arrived.
 */
#include <QAccessible>
#include <QQuickItem>
#include <QQuickView>

#include <gtest/gtest.h>

#include <string>

#include "kinlo_components/navigation/routes.h"
#include "kinlo_view_testing/ui/test_module.h"
#include "kinlo_view_testing/ui/view_harness.h"


namespace kinlo {
namespace {

using testing::ViewHarness;

// Roles without a word here come out as their number, so an unexpected role still shows up in the
// failed comparison instead of being hidden.
std::string roleWord(QAccessible::Role role) {
    switch (role) {
        case QAccessible::Button: return "button";
        case QAccessible::CheckBox: return "check box";
        case QAccessible::StaticText: return "text";
        case QAccessible::Heading: return "heading";
        case QAccessible::Dialog: return "dialog";
        case QAccessible::Pane: return "pane";
        case QAccessible::ProgressBar: return "progress bar";
        default: return "role " + std::to_string(role);
    }
}

// What a screen reader is offered under `node`, one shown node a line, indented by depth:
// role "name" [states] {actions}, leaving out the focus action Qt gives whatever can take focus.
void describe(QAccessibleInterface* node, int depth, std::string& out) {
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        // Skipping an invisible node also skips everything below it, since the recursion comes
        // later in the loop body. That is how a hidden layer vanishes from the text as a whole.
        if (child == nullptr || child->state().invisible) continue;
        out += std::string(2 * depth, ' ') + roleWord(child->role()) + " \"" +
               child->text(QAccessible::Name).toStdString() + "\"";
        const QAccessible::State state = child->state();
        if (state.disabled) out += " disabled";
        // The checked state is written for checkable nodes alone, so a plain button gets neither
        // word, while an unselected check box is reported as unchecked.
        if (state.checkable) out += state.checked ? " checked" : " unchecked";
        if (QAccessibleActionInterface* actions = child->actionInterface()) {
            QStringList names = actions->actionNames();
            names.removeAll(QAccessibleActionInterface::setFocusAction());  // Qt's, for whatever takes focus
            // A node left with no action but focus gets no braces at all, as the plain texts in
            // the cases below show.
            if (!names.isEmpty()) out += " {" + names.join(", ").toStdString() + "}";
        }
        out += "\n";
        describe(child, depth + 1, out);
    }
}

// Sets up a fresh module and view for each test and turns the view's accessibility tree into text.
class AccessibilityView : public ::testing::Test {
protected:
    void SetUp() override {
        // The application has to exist before any Qt view is made, so this comes ahead of the
        // harness.
        ViewHarness::ensureApp();
        // Puts the module on a known route before the harness is built from it.
        _module.stack().reset(routes::directory());
        _harness = std::make_unique<ViewHarness>(_module);
    }

    std::string tree() {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&_harness->view());
        std::string out;
        // The walk starts at the window's children, so the window itself has no line and the
        // loaded parts sit at depth 0. A missing interface yields an empty string, which fails the
        // comparison because each expected tree has at least one line.
        if (window != nullptr) describe(window, 0, out);
        return out;
    }

    // Declared before the harness, so that it is destroyed after it and outlives the view built
    // from it.
    testing::TestModule _module;
    std::unique_ptr<ViewHarness> _harness;
};

// One row of the table: the parts to load and the exact text expected, including line breaks and
// two spaces of indent per level.
struct TreeCase {
    std::string name;
    QString qml;       // the body of a Column
    std::string tree;  // what a reader is offered
};

// GoogleTest picks this overload up through the argument's namespace, so a failing case is shown
// by its name rather than as a dump of the struct.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class SharedParts : public AccessibilityView, public ::testing::WithParamInterface<TreeCase> {};

// The shared parts expose their roles by construction: a screen using them gets named buttons,
// texts and headings, and no node for shadows, icons or placeholder shapes.
TEST_P(SharedParts, OfferTheReaderTheirRoleNameAndActions) {
    const TreeCase& c = GetParam();
    // The case's QML is wrapped in a column of fixed width, so a case lists just its parts. A load
    // failure stops the test here and prints the QML errors, instead of ending in a puzzling tree
    // mismatch.
    ASSERT_TRUE(_harness->loadQml("import QtQuick\nimport Kinlo\nColumn {\nwidth: 390\n" + c.qml + "\n}\n"))
        << _harness->errors().toStdString();
    EXPECT_EQ(tree(), c.tree);
}

// Each name becomes part of a test name, so it must be unique and made of letters and digits. A
// disabled button is expected to keep its Press action in the tree; the test below covers what
// pressing it does. In the last case the covered layer adds no line at all, while the uncovered
// one gives a pane at depth 0, a dialog indented by two spaces and its contents by four.
INSTANTIATE_TEST_SUITE_P(
    Parts, SharedParts,
    ::testing::Values(
        TreeCase{"IconButtonsSayWhatTheyDo", "CustomBackButton {}\nCustomCloseButton {}\nCloseSdkButton {}",
                 "button \"Back\" {Press}\nbutton \"Close\" {Press}\nbutton \"Close\" {Press}\n"},
        TreeCase{"TextButtonsAreNamedByTheirTextOnce",
                 "KinloFilledButton { text: \"GO BACK\" }\nKinloTextButton { text: \"Cancel\" }",
                 "button \"GO BACK\" {Press}\nbutton \"Cancel\" {Press}\n"},
        TreeCase{"ADisabledButtonIsReadAsDisabled", "KinloFilledButton { text: \"Submit\"; enabled: false }",
                 "button \"Submit\" disabled {Press}\n"},
        TreeCase{"TextsAndHeadings", "KinloText { text: \"Body Segments\"; heading: true }\nKinloText { text: \"Neck\" }",
                 "heading \"Body Segments\"\ntext \"Neck\"\n"},
        TreeCase{"AFrameIsNoNodeATappableBoxIsAButton",
                 "RoundedContainer { width: 200; height: 50; KinloText { text: \"Inside a frame\" } }\n"
                 "RoundedContainer { width: 200; height: 50; tappable: true; label: \"Open\"\n"
                 "    KinloText { text: \"Open\"; Accessible.ignored: true } }",
                 "text \"Inside a frame\"\nbutton \"Open\" {Press}\n"},
        TreeCase{"APlaceholderIsOneLoadingNode",
                 "Shimmer { width: 300; height: 200\n"
                 "    Column { TitlePlaceholder {} Rectangle { width: 100; height: 20 } ListTileContentPlaceholder {} } }",
                 "text \"Loading\"\n"},
        TreeCase{"ACheckboxTileIsOneCheckBox",
                 "CircleCheckboxListTile { title: \"Knees\"; subtitle: \"Twice a day\"; value: true }\n"
                 "CircleCheckboxListTile { title: \"Hips\"; value: false }",
                 "check box \"Knees\" checked {Toggle, Press}\ncheck box \"Hips\" unchecked {Toggle, Press}\n"},
        TreeCase{"ASelectableButtonIsAToggle",
                 "CustomRectableButton { text: \"Mornings\"; selected: true }",
                 "button \"Mornings\" checked {Press}\n"},
        TreeCase{"ACompletionMarkSaysItsState", "IconStatus { isComplete: true }\nIconStatus { isComplete: false }",
                 "text \"Complete\"\ntext \"Not complete\"\n"},
        TreeCase{"ASheetIsADialogItsDimACloseButton",
                 "Item { width: 390; height: 400\n"
                 "    KinloBottomSheet { anchors.fill: parent; KinloText { text: \"Pick a day\" } } }",
                 "button \"Close\" {Press}\ndialog \"\"\n  text \"Pick a day\"\n"},
        TreeCase{"ACoveredLayerHidesAllItHolds",
                 "AccessibleLayer { width: 200; height: 100; covered: true\n"
                 "    Column { KinloText { text: \"Under the dialog\" } CustomBackButton {} } }\n"
                 "AccessibleLayer { width: 200; height: 100\n"
                 "    KinloDialog { anchors.fill: parent; KinloText { text: \"Leave?\" } } }",
                 "pane \"\"\n  dialog \"\"\n    button \"Close\" {Press}\n    text \"Leave?\"\n"}),
    [](const auto& info) { return info.param.name; });

// A reader's press does what a tap does, and nothing on a disabled button.
TEST_F(AccessibilityView, PressActionTapsEnabledButtonsOnly) {
    // Two separate counters live on the root column, so a tap that reaches the wrong button can be
    // told from one that reaches none.
    ASSERT_TRUE(_harness->loadQml(R"(import QtQuick
import Kinlo
Column {
    property int taps: 0
    property int disabledTaps: 0
    KinloFilledButton { objectName: "on"; text: "On"; onTap: parent.taps++ }
    KinloFilledButton { objectName: "off"; text: "Off"; enabled: false; onTap: parent.disabledTaps++ }
}
)")) << _harness->errors().toStdString();
    for (const char* name : {"on", "off"}) {
        // The object is looked up by name and not through the tree, so the press goes to the
        // button itself whatever its place in the scene.
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(_harness->findByObjectName(name));
        ASSERT_NE(button, nullptr) << name;
        // The disabled button must have an action interface too; otherwise its zero count would
        // prove nothing about the press.
        ASSERT_NE(button->actionInterface(), nullptr) << name;
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    // Both buttons were pressed once, so the counts of 1 and 0 differ solely because of the
    // enabled flag.
    EXPECT_EQ(_harness->root()->property("taps").toInt(), 1);
    EXPECT_EQ(_harness->root()->property("disabledTaps").toInt(), 0);
}

}  // namespace
}  // namespace kinlo
