#pragma once
// Customer SMS prepared for the relay phone: phone numbers in international
// form, the GSM 03.38 count of a text, the message templates, the batch
// document and its cutting into QR payloads drawn as SVG.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/json.hpp"
#include "ui/core/temps.hpp"
#include "ui/sales/clients/clients.hpp"

namespace kobel {

// Calling code and accepted national lengths of a country.
struct IndicatifPays {
  std::string_view pays;
  std::string_view indicatif;
  std::vector<size_t> longueurs;
  bool zeroRetire;  // a leading 0 of the national number is dropped
};
const std::vector<IndicatifPays>& indicatifsPays();

// The typed number in international form ("+22796123456"), or nullopt when it
// is missing or invalid. Outside the table, 8 to 15 digits are kept as typed.
std::optional<std::string> normaliserTelephone(std::string_view saisi, std::string_view pays);

// Plain letters: Hausa hooked letters, ligatures, curly quotes, dashes, the
// ellipsis and no-break spaces replaced, then accents removed.
std::string retirerAccents(std::string_view texte);

struct CompteSms {
  size_t caracteres = 0;  // GSM units, or UTF-16 code units for a Unicode text
  int sms = 1;
  bool unicode = false;
};
// Parts are counted as phones cut them: a two-unit extension character or a
// character beyond U+FFFF never straddles two parts.
CompteSms compterSms(std::string_view texte);

// Every {word} that has a value is replaced, in one pass (a value is never
// read again as a template); runs of spaces and tabs become one space; trimmed.
std::string remplirModele(std::string_view modele, const std::map<std::string, std::string, std::less<>>& valeurs);

// The text as it goes into an SMS: white space of the money format becomes a
// plain space, and with `sansAccents` the letters are reduced to plain ones.
std::string texteSms(std::string_view texte, bool sansAccents);

struct ModeleMessage {
  std::string_view id;
  std::string_view titre;  // French title (translated at display)
  bool credit;             // addressed only to customers late in paying
  std::string_view fr;
  std::string_view ha;
};
const std::vector<ModeleMessage>& modelesMessages();
const ModeleMessage* modeleMessage(std::string_view id);

// "LOT-20270105-143000-7QZ2": local date and time of `maintenantMs`, 4 random
// upper-case letters or digits.
std::string identifiantLot(int64_t maintenantMs, SourceAleatoire& source);

// The company name cut to its first 11 characters (never inside a character).
std::string expediteurLot(std::string_view entreprise);

// JSON text with every character from U+007F upward written \uXXXX (lower-case
// hexadecimal; a character beyond U+FFFF as its two UTF-16 halves).
std::string jsonAscii(const Json& lot);

// "KBR1|<id>|<i>|<n>|<slice i of 350 characters of jsonAscii(lot)>".
std::vector<std::string> decouperEnCodesQr(const Json& lot, size_t taille = 350);

// The payload as a QR code (byte mode, level L, smallest version), scalable
// SVG: 3 units per module, a white quiet zone of 4 modules. Empty on failure.
std::string svgQr(std::string_view charge);

// A customer offered as a recipient: in stored order, without the excluded
// ids, and for a credit template only those owing money past its due date.
struct Destinataire {
  std::string clientId;
  std::string nom;
  std::optional<std::string> telephone;  // normalised; nullopt: missing or invalid
  const PositionCredit* position = nullptr;
};
std::vector<Destinataire> destinatairesMessages(const std::vector<Client>& clients, const PositionsCredit& positions,
                                                bool credit, const std::vector<std::string>& exclus,
                                                std::string_view pays);

struct MessagePrepare {
  std::string clientId, nom, tel, texte;
};
// The ticked recipients whose number normalises, each with the template
// filled ({entreprise}, {nom}, {montant}, {date}) and made ready for SMS.
std::vector<MessagePrepare> messagesPrepares(const std::vector<Destinataire>& destinataires,
                                             const std::vector<bool>& coches, std::string_view modele,
                                             std::string_view entreprise, bool sansAccents);

// The batch handed to the phone, and the record of it kept in the settings.
Json lotRelais(std::string_view id, std::string_view cree, std::string_view entreprise,
               const std::vector<MessagePrepare>& messages);
Json lotSms(std::string_view id, std::string_view cree, std::string_view nature,
            const std::vector<MessagePrepare>& messages);

}  // namespace kobel
