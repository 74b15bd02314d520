#pragma once

// The one selection walk of every style catalog: each row selected so far (a matching one
// included) is unselected and reported, then the last matching row is selected and reported.
// Returns that row, or -1 when no row matched and nothing is selected any more.
namespace SingleSelection {

template <typename Matches, typename IsSelected, typename SetSelected, typename RowChanged>
int reselect(int rowCount, Matches matches, IsSelected isSelected, SetSelected setSelected, RowChanged rowChanged)
{
    int found = -1;
    for (int row = 0; row < rowCount; ++row) {
        if (matches(row))
            found = row;
        if (isSelected(row)) {
            setSelected(row, false);
            rowChanged(row);
        }
    }
    if (found >= 0) {
        setSelected(found, true);
        rowChanged(found);
    }
    return found;
}

} // namespace SingleSelection
