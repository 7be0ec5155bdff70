/*
 * Holds the wording of the legal pages as plain Polish text. The details that appear in more than
 * one place, such as the postal address, the register entry and the telephone number, are small
 * functions in the unnamed namespace, and the public functions insert them, so one edit reaches
 * each use. The policy is returned as structured sections, and the screen that shows it adds the
 * markup and the spacing.
 */
#include "settings/legal_texts.h"

using namespace Qt::StringLiterals;

namespace quenvo::legal {

namespace {

// Used in the publisher's text and in the policy's first section, in both cases in the middle of a
// line, so it has to stay on a single line.
QString address() {
    return u"ul. Przykładowa 1, 00-001 Warszawa"_s;
}

// Stands in brackets in the publisher's text and after "przez" in the policy. The Polish wording
// has the same form in both positions; a replacement has to fit both as well.
QString court() {
    return u"Sąd Rejonowy dla m.st. Warszawy w Warszawie, XIII Wydział Gospodarczy Krajowego "
           u"Rejestru Sądowego"_s;
}

QString numbers() {
    return u"NIP 000-000-00-00, REGON 000000000"_s;
}

// Carries its "KRS" prefix, because the sentences around it supply only "pod numerem" or nothing
// at all.
QString krs() {
    return u"KRS 0000000000"_s;
}

QString phone() {
    return u"+48 22 000 00 00"_s;
}

} // namespace

// The policy's title and sections spell the name out themselves, so a new name has to be changed
// there too.
QString appName() {
    return u"Quenvo Auth"_s;
}

QString appVersion() {
    return u"1.0.0"_s;
}

QString rightsNotice() {
    return u"© 2026 Quenvo Sp. z o.o. Wszelkie prawa zastrzeżone."_s;
}

// The markers are filled in the order of the arguments: address on the second line, then on the
// third the KRS number, the court in brackets and the tax numbers.
QString publisherText() {
    return u"Quenvo Sp. z o.o.\n%1\n%2 (%3), %4"_s.arg(address(), krs(), court(), numbers());
}

QString contactText() {
    return u"kontakt@example.pl\ntel. %1 (pon.–pt. 9:00–17:00)\n"
           u"https://example.pl/quenvo-auth/pomoc"_s.arg(phone());
}

// Shown inside the policy after escaping and copied to the clipboard as it is, so it must be the
// bare address without markup.
QString policyAddress() {
    return u"https://example.pl/quenvo-auth/polityka-prywatnosci"_s;
}

QString policyTitle() {
    return u"Polityka prywatności aplikacji Quenvo Auth"_s;
}

// Written by hand and not tied to the sections: the policy's last section promises a new date with
// each change of the text, so the two are edited together.
QString policyEffectiveDate() {
    return u"Obowiązuje od 12 grudnia 2026 r."_s;
}

// The sections in the order they are shown. Their numbers are part of the headings, so inserting
// or moving a section means renumbering by hand. The text describes what the application stores,
// which permissions it uses and how it encrypts; a change to any of these in the code calls for a
// matching change here.
QList<PolicySection> policySections() {
    // Each entry lists heading, paragraphs and bullets by position. The empty braces hold the
    // place of a missing part: without them in the second section, its bullets would be taken for
    // paragraphs. Only strings followed by arg() have markers replaced; in the others a percent
    // sign is plain text.
    return {
        {u"1. Kto odpowiada za aplikację"_s,
         {u"Aplikację Quenvo Auth udostępnia spółka Quenvo Sp. z o.o. z siedzibą w Warszawie "
          u"(%1), wpisana do rejestru przedsiębiorców Krajowego Rejestru Sądowego prowadzonego "
          u"przez %2, pod numerem %3, %4, zwana dalej „Quenvo” lub „my”."_s.arg(address(), court(),
                                                                                krs(), numbers()),
          u"W sprawach prywatności możesz się z nami skontaktować, pisząc na adres "
          u"prywatnosc@example.pl, dzwoniąc pod numer %1 (od poniedziałku do piątku w godz. "
          u"9:00–17:00) albo wysyłając list na adres naszej siedziby."_s.arg(phone())},
         {}},
        {u"2. Najważniejsze w skrócie"_s,
         {},
         {u"Nie zbieramy, nie wysyłamy i nie udostępniamy żadnych danych osobowych."_s,
          u"Korzystanie z aplikacji nie wymaga zakładania konta ani logowania."_s,
          u"W aplikacji nie ma reklam, analityki ani śledzenia, nie ma w niej też bibliotek "
          u"innych firm, które przesyłałyby dane."_s,
          u"Aplikacja nigdy nie łączy się z internetem – wszystkie dane zostają na Twoim "
          u"urządzeniu."_s}},
        {u"3. Jakie dane są przechowywane na urządzeniu"_s,
         {u"Na Twoim urządzeniu aplikacja przechowuje wyłącznie: klucze dodanych kont, nazwy "
          u"serwisów i kont, które podajesz, zasolony skrót (hash) PIN-u – zamiast samego "
          u"PIN-u – oraz ustawienia aplikacji."_s,
          u"W systemie iOS dane te są zapisywane w systemowym pęku kluczy, są dostępne tylko na "
          u"tym urządzeniu i dopiero po jego odblokowaniu, a nigdy nie trafiają do iCloud ani do "
          u"kopii zapasowych urządzenia. W systemie Windows chroni je mechanizm DPAPI, dzięki "
          u"któremu może je odczytać tylko zalogowany użytkownik systemu Windows."_s,
          u"Nie mamy dostępu do tych danych. Odinstalowanie aplikacji lub użycie opcji „Usuń "
          u"wszystkie dane” usuwa je trwale."_s},
         {}},
        {u"4. Uprawnienia"_s,
         {},
         {u"Kamera – wyłącznie do skanowania kodów QR podczas dodawania i przenoszenia kont. "
          u"Obraz jest analizowany na urządzeniu i nigdy nie jest zapisywany ani wysyłany."_s,
          u"Face ID, Touch ID lub Windows Hello – wyłącznie do odblokowania aplikacji. "
          u"Weryfikację przeprowadza system operacyjny, a aplikacja nie ma dostępu do Twoich "
          u"danych biometrycznych."_s,
          u"Pliki – tylko wtedy, gdy wskażesz konkretny plik: obraz z kodem QR, kopię zapasową "
          u"albo plik przeniesienia kont."_s}},
        {u"5. Przenoszenie kont i kopia zapasowa"_s,
         {u"Przeniesienie kont na inne urządzenie i kopia zapasowa tworzą zaszyfrowany kod QR "
          u"lub zaszyfrowany plik. Do szyfrowania służy algorytm AES-256-GCM z kluczem "
          u"wyprowadzonym algorytmem Argon2id z kodu przeniesienia albo z Twojego hasła."_s,
          u"Kod lub plik przekazujesz osobiście; nigdy nie trafia on do nas. Za bezpieczne "
          u"przechowywanie pliku i hasła odpowiadasz Ty."_s},
         {}},
        {u"6. Podstawa prawna (RODO)"_s,
         {u"Żadne dane z aplikacji do nas nie trafiają, dlatego w związku z korzystaniem z niej "
          u"nie przetwarzamy Twoich danych osobowych i nie jesteśmy ich administratorem."_s,
          u"Jeśli skontaktujesz się z nami, dane, które nam przekażesz (np. adres e-mail, numer "
          u"telefonu, treść wiadomości), przetwarzamy wyłącznie po to, aby Ci odpowiedzieć – "
          u"na podstawie art. 6 ust. 1 lit. f RODO (nasz prawnie uzasadniony interes) i tylko "
          u"tak długo, jak wymaga tego sprawa."_s,
          u"Masz prawo dostępu do swoich danych, ich sprostowania, usunięcia i ograniczenia "
          u"przetwarzania, a także prawo wniesienia sprzeciwu. Przysługuje Ci również prawo "
          u"wniesienia skargi do Prezesa Urzędu Ochrony Danych Osobowych (ul. Stawki 2, "
          u"00-193 Warszawa)."_s},
         {}},
        {u"7. Pobieranie aplikacji"_s,
         {u"Jeśli pobierasz aplikację ze sklepu Apple (App Store) lub Microsoft (Microsoft "
          u"Store), dane Twojego konta w sklepie przetwarzają te firmy jako odrębni "
          u"administratorzy, na zasadach opisanych w ich własnych politykach prywatności. "
          u"Instalator dla systemu Windows, który udostępniamy bezpośrednio, nie zbiera żadnych "
          u"danych."_s},
         {}},
        {u"8. Dzieci"_s,
         {u"Aplikacja nie jest skierowana do dzieci. Nie zbiera danych żadnych użytkowników – "
          u"również dzieci."_s},
         {}},
        {u"9. Zmiany"_s,
         {u"Jeśli zmieni się sposób, w jaki aplikacja postępuje z danymi, zaktualizujemy tę "
          u"politykę wraz z datą jej obowiązywania, zanim udostępnimy nową wersję aplikacji."_s},
         {}},
    };
}

} // namespace quenvo::legal
