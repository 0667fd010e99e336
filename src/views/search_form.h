/*
 * The search form screen (F10): the form image over the whole screen, the values of the
 * SearchForm in yellow on blue in their fields, and the editor that takes a field key
 * and reads the field's new value through the field editor.  Invalid input is never
 * reported: the criterion keeps its old value and the form shows it again.
 */
#pragma once

#include "common/viewer_state.h"
#include "screen/ui.h"
#include "search/search_form.h"
#include "views/view_host.h"

namespace torva::views {

// Where a field's value stands on the form: row, column, width.
struct FormPlace {
  int row, col, width;
};
FormPlace PlaceOf(search::Field field);

// Writes the form's values into the form screen; unset criteria show blanks.
void ShowSearchForm(screen::Screen& screen, const search::SearchForm& form);

// The editor; returns on ESC (the caller redraws the main screen).
void SetSearch(screen::Ui& ui, common::ViewerState& state, search::SearchForm& form,
               ViewHost& host);

}  // namespace torva::views
