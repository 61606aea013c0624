// What assistive tools read of the dialog's tab bars.
#pragma once

namespace qv::host {

// The toolkit's tabs report the current one focused whatever holds the
// focus, so a screen reader hears two focused objects while an editor on the
// page has it. Installs, once, interfaces whose tabs are focused only with
// their bar.
void InstallTabAccessibility();

}  // namespace qv::host
