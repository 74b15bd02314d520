#pragma once

// Stores a property's new value and emits its notify signal, only when the value differs.
// A NaN never compares equal, so it always counts as a change.
template<typename Object, typename T>
bool assignProperty(Object* object, T& field, const T& value, void (Object::*changed)())
{
    if (field == value)
        return false;
    field = value;
    emit(object->*changed)();
    return true;
}
