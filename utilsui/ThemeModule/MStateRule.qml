pragma Singleton
import QtQml

// The look rule the M-prefixed items share: a value per state, falling back from press to hover
// to normal, and from disable to normal; an empty text means not set.
QtObject {
    function pick(enabled, state, normal, hover, press, disable) {
        if (!enabled)
            return disable !== "" ? disable : normal
        switch (state) {
        case "normal": return normal
        case "hover": return hover !== "" ? hover : normal
        case "press": return press !== "" ? press : (hover !== "" ? hover : normal)
        case "disable": return disable !== "" ? disable : normal
        }
        return ""
    }
    function orElse(value, fallBack) {
        return value === undefined || value === "" ? fallBack : value
    }
}
