import QtQuick
import QtQuick.Controls

// A stack view whose page changes take effect at once.
StackView {
    popEnter: Transition {}
    popExit: Transition {}
    pushEnter: Transition {}
    pushExit: Transition {}
    replaceEnter: Transition {}
    replaceExit: Transition {}
}
