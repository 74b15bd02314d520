.pragma library

// The first item below item (itself included) with that object name.
function find(item, name) {
    if (!item)
        return null
    if (item.objectName === name)
        return item
    // Pop-ups and other non-visual objects are found through an item's data.
    const children = item.data || item.children || []
    for (let i = 0; i < children.length; ++i) {
        const found = find(children[i], name)
        if (found)
            return found
    }
    return null
}
