#include "dialer/DialerMessages.h"

namespace tellaro {

namespace {

// One language's texts; each message is its pieces joined with nothing in
// between, the pieces carrying their own spaces.
struct MessageTable
{
    const char* confirmBefore;
    const char* confirmAfter;
    const char* portBefore;
    const char* portAfter;
    const char* pickUp;
    const char* dialFailure;
};

constexpr MessageTable Tables[] = {
    // dlEnglish
    { "About to dial the number ", ". Are you sure?", "Unable to open ", "", "Pick up phone and click OK",
        "Unable to dial number" },
    // dlDutch
    { "Weet u zeker dat u nummer ", " wilt kiezen ?", "Kan ", " niet openen", "Pak de telefoon op",
        "Kan dit nummer niet kiezen" },
    // dlGerman
    { "Wollen Sie die Nummer ", " wählen ?", "Fehler beim Ansprechen des COM ",
        " Ports. Bitte überprüfen Sie, ob das Modem richtig angeschlossen ist und ob keine weitere "
        "Kommunikationssoftware aktiv ist.",
        "Nummer gewählt - Bitte nehmen Sie den Hörer ab und klicken dann auf OK",
        "Kann die angegebene Nummer nicht erreichen !" },
    // dlFrench
    { "Composer le numéro ", " ?", "Echec à l'ouverture de ", "", "Décrochez puis cliquez sur OK",
        "Impossible de composer le numéro demandé" },
    // dlItalian
    { "Comporre il numero ", " ?", "Impossibile aprire la porta ", "", "Alza e clicca su OK",
        "Impossibile comporre il numero chiesto" },
    // dlSpanish
    { "¿ Marcar el número ", " ?", "Imposible abrir el puerto ", "", "Descuelgue y haga clic en el botón OK",
        "Imposible marcar el número solicitado" },
};

const MessageTable& TableFor(TLanguage language)
{
    const auto index = static_cast<unsigned>(language);
    return index < std::size(Tables) ? Tables[index] : Tables[dlEnglish];
}

} // namespace

std::string DialerConfirmText(TLanguage language, const std::string& number)
{
    const MessageTable& t = TableFor(language);
    return t.confirmBefore + number + t.confirmAfter;
}

std::string DialerPortText(TLanguage language, const std::string& portName)
{
    const MessageTable& t = TableFor(language);
    return t.portBefore + portName + t.portAfter;
}

std::string DialerPickUpText(TLanguage language)
{
    return TableFor(language).pickUp;
}

std::string DialerDialFailureText(TLanguage language)
{
    return TableFor(language).dialFailure;
}

} // namespace tellaro
