/*
 * Picks the sentence for a phone app's refusal by comparing the result word with the known ones in
 * turn; only the advice on setting a phone app depends on the platform, chosen when compiling.
 */
#include "dialer/PhoneAppMessages.h"

namespace tellaro {

std::string PhoneAppRefusalText(const AnsiString& result)
{
    if (result == "TapiNotAvailable") {
#if defined(_WIN32)
        return "No phone app on this computer takes phone (tel:) links (Tellaro itself does not count: the "
               "call would only come back to it), so the call could not be handed over. Install a phone app, "
               "or choose one in Settings, Apps, Default apps: the app for the link type TEL.";
#else
        // APP.desktop stands for the desktop file of the app the user wants and has to be replaced
        // before the command is run.
        return "No phone app on this desktop takes phone (tel:) links (Tellaro itself does not count: the "
               "call "
               "would only come back to it), so the call could not be handed over. Install a phone app, or "
               "choose one with: xdg-mime default APP.desktop x-scheme-handler/tel";
#endif
    }
    // The limit of 80 is written out in the text, so it has to be kept in step with the check that
    // gives this result.
    if (result == "TapiInvalidAddress")
        return "This number cannot be handed to a phone app: it may have at most 80 characters (the carrier "
               "prefix counts too) and no control characters such as tabs or line breaks.";
    if (result == "TapiFull")
        return "The phone app takes no more calls just now. Try again when it is free.";
    // Reached by an empty result and by any word not tested above, so a new result word shows this
    // general advice until it gets its own test.
    return "The phone app did not take the call. Check that it is running and set up, then try again.";
}

} // namespace tellaro
