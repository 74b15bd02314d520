pragma Singleton
import QtQuick

// The windows' way to the usage-event object of the process: an event and its "_ixo" twin,
// and nothing at all in a host that publishes no such object.
QtObject {
    function send(window, activity, attributes, exActivity, exAttributes) {
        if (typeof gKorvantaInfoEvent === "undefined" || !gKorvantaInfoEvent)
            return
        if (activity !== "")
            gKorvantaInfoEvent.sendInfo(window, activity, attributes)
        gKorvantaInfoEvent.sendInfoEx("", exActivity, exAttributes)
    }
}
