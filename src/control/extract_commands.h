// ALT+E (extract the current item) and CTRL+E (extract a range): the checks before the
// extraction dialog and the "n items extracted" message after it.
#pragma once

namespace torva::control {

class App;

void ExtractCurrent(App& app);
void MassExtract(App& app);

}  // namespace torva::control
