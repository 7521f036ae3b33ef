/*
 * Holds the table of supported countries and the single current country shared by the whole
 * process. The current country is a pointer into that table, moved only through a lookup by code
 * that falls back to the first row, so it is never null. Loading reads the saved code from
 * storage; setting a country here does not write it back. No lock protects the pointer, so a
 * change must not run alongside readers on other threads.
 */
#include "ui/core/pays.hpp"

#include "ui/core/cles.hpp"
#include "ui/core/stockage.hpp"

namespace kobel {

// The first row doubles as the default country, so reordering the table changes what an unknown
// code resolves to. Keep codes unique, since the lookup stops at the first match. Rows are filled
// by position and must follow the field order of Pays. The "FCFA" label is shared by XOF and XAF
// countries, so it cannot identify a currency by itself.
const std::vector<Pays> PAYS = {
    {"NE", "Niger"_fr, "🇳🇪", "FCFA", "XOF", "sahel", "Régions"_fr,
     {"Niamey", 13.5116, 2.1254, "Africa/Niamey"},
     {"Agadez", "Diffa", "Dosso", "Maradi", "Niamey", "Tahoua", "Tillabéri", "Zinder"},
     false},
    {"ML", "Mali"_fr, "🇲🇱", "FCFA", "XOF", "sahel", "Régions"_fr,
     {"Bamako", 12.6392, -8.0029, "Africa/Bamako"},
     {"District de Bamako", "Kayes", "Koulikoro", "Sikasso", "Ségou", "Mopti", "Tombouctou", "Gao", "Kidal",
      "Taoudénit", "Ménaka", "Nioro du Sahel", "Kita", "Dioïla", "Nara", "Bougouni", "Koutiala", "San", "Douentza",
      "Bandiagara"},
     true},
    {"BF", "Burkina Faso"_fr, "🇧🇫", "FCFA", "XOF", "sahel", "Régions"_fr,
     {"Ouagadougou", 12.3714, -1.5197, "Africa/Ouagadougou"},
     {"Kadiogo", "Guiriko", "Bankui", "Sourou", "Djôrô", "Goulmou", "Sirba", "Tapoa", "Kuilsé", "Liptako", "Soum",
      "Nando", "Nakambé", "Tannounyan", "Yaadga", "Oubri", "Nazinon"},
     true},
    {"SN", "Sénégal"_fr, "🇸🇳", "FCFA", "XOF", "sahel", "Régions"_fr,
     {"Dakar", 14.7167, -17.4677, "Africa/Dakar"},
     {"Dakar", "Diourbel", "Fatick", "Kaffrine", "Kaolack", "Kédougou", "Kolda", "Louga", "Matam", "Saint-Louis",
      "Sédhiou", "Tambacounda", "Thiès", "Ziguinchor"},
     false},
    {"NG", "Nigeria"_fr, "🇳🇬", "₦", "NGN", "sahel", "États"_fr,
     {"Abuja", 9.0765, 7.3986, "Africa/Lagos"},
     {"Abia", "Adamawa", "Akwa Ibom", "Anambra", "Bauchi", "Bayelsa", "Benue", "Borno", "Cross River", "Delta",
      "Ebonyi", "Edo", "Ekiti", "Enugu", "FCT Abuja", "Gombe", "Imo", "Jigawa", "Kaduna", "Kano", "Katsina", "Kebbi",
      "Kogi", "Kwara", "Lagos", "Nasarawa", "Niger", "Ogun", "Ondo", "Osun", "Oyo", "Plateau", "Rivers", "Sokoto",
      "Taraba", "Yobe", "Zamfara"},
     false},
    {"BJ", "Bénin"_fr, "🇧🇯", "FCFA", "XOF", "tropical", "Départements"_fr,
     {"Cotonou", 6.3703, 2.3912, "Africa/Porto-Novo"},
     {"Alibori", "Atacora", "Atlantique", "Borgou", "Collines", "Couffo", "Donga", "Littoral", "Mono", "Ouémé",
      "Plateau", "Zou"},
     false},
    {"TG", "Togo"_fr, "🇹🇬", "FCFA", "XOF", "tropical", "Régions"_fr,
     {"Lomé", 6.1375, 1.2123, "Africa/Lome"},
     {"Maritime", "Plateaux", "Centrale", "Kara", "Savanes"},
     false},
    {"CI", "Côte d'Ivoire"_fr, "🇨🇮", "FCFA", "XOF", "tropical", "Districts"_fr,
     {"Abidjan", 5.36, -4.0083, "Africa/Abidjan"},
     {"Abidjan", "Yamoussoukro", "Bas-Sassandra", "Comoé", "Denguélé", "Gôh-Djiboua", "Lacs", "Lagunes", "Montagnes",
      "Sassandra-Marahoué", "Savanes", "Vallée du Bandama", "Woroba", "Zanzan"},
     false},
    {"GH", "Ghana"_fr, "🇬🇭", "GH₵", "GHS", "tropical", "Regions"_fr,
     {"Accra", 5.6037, -0.187, "Africa/Accra"},
     {"Ahafo", "Ashanti", "Bono", "Bono East", "Central", "Eastern", "Greater Accra", "North East", "Northern", "Oti",
      "Savannah", "Upper East", "Upper West", "Volta", "Western", "Western North"},
     false},
    {"GW", "Guinée-Bissau"_fr, "🇬🇼", "FCFA", "XOF", "tropical", "Régions"_fr,
     {"Bissau", 11.8636, -15.5977, "Africa/Bissau"},
     {"Bissau", "Bafatá", "Biombo", "Bolama-Bijagós", "Cacheu", "Gabú", "Oio", "Quinara", "Tombali"},
     false},
    {"CM", "Cameroun"_fr, "🇨🇲", "FCFA", "XAF", "tropical", "Régions"_fr,
     {"Yaoundé", 3.848, 11.5021, "Africa/Douala"},
     {"Adamaoua", "Centre", "Est", "Extrême-Nord", "Littoral", "Nord", "Nord-Ouest", "Ouest", "Sud", "Sud-Ouest"},
     false},
    {"CF", "Centrafrique"_fr, "🇨🇫", "FCFA", "XAF", "tropical", "Préfectures"_fr,
     {"Bangui", 4.3947, 18.5582, "Africa/Bangui"},
     {"Bangui", "Bamingui-Bangoran", "Basse-Kotto", "Haute-Kotto", "Haut-Mbomou", "Kémo", "Lobaye", "Lim-Pendé",
      "Mambéré", "Mambéré-Kadéï", "Mbomou", "Nana-Grébizi", "Nana-Mambéré", "Ombella-M'Poko", "Ouaka", "Ouham",
      "Ouham-Fafa", "Ouham-Pendé", "Sangha-Mbaéré", "Vakaga"},
     true},
};

namespace {
// Returns the pointer by reference so that definirPays can reassign it. The first call reads PAYS,
// so it must come after the table has been built, not from another file's static initialiser.
const Pays*& courant() {
  static const Pays* p = &PAYS.front();
  return p;
}
}  // namespace

// The match is exact and case-sensitive: "ne" finds nothing. The returned pointer stays valid as
// long as the table, which is const and never reallocates.
const Pays* trouverPays(std::string_view code) {
  for (const auto& p : PAYS)
    if (p.code == code) return &p;
  return nullptr;
}

const Pays& paysCourant() { return *courant(); }

// An unknown code does not keep the previous choice: with "SN" current, passing "XX" switches to
// the first row.
void definirPays(std::string_view code) {
  const Pays* p = trouverPays(code);
  courant() = p ? p : &PAYS.front();
}

void chargerPays(const Stockage& stockage) {
  // The default covers a missing entry, and definirPays covers a saved code that is no longer in
  // the table. "NE" is the first row, so both cases lead to the same country.
  definirPays(stockage.lireTexte(cle::pays).value_or("NE"));
}

}  // namespace kobel
