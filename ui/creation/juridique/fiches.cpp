/*
 * Draws the legal fiches from texts built into the program. One constant list feeds both the grid
 * of cards and the single open fiche, and panneauFiches chooses between the two by looking up the
 * id it receives. An open fiche ends with blocSource, which compares the date of its source with
 * today and offers a button towards the professionals; dialogueProfessionnels lists them. Which
 * fiche is open is not remembered here: the caller passes it at each call, along with the module
 * name that prefixes the actions of the buttons.
 */
#include "ui/creation/juridique/fiches.hpp"

#include "ui/core/composants.hpp"
#include "ui/core/formats.hpp"

namespace kobel {

// The entries are positional, so they follow the field order of FicheJuridique: id, title,
// summary, source, paragraphs. The order of the list is the order of the cards on screen. An id
// also ends up in the action of its card and in the test ids, so renaming one changes all of these
// together.
const std::vector<FicheJuridique>& fichesJuridiques() {
  // Built at the first call rather than at program start, since the entries call source functions
  // defined in another source file. The list is constant afterwards, so pointers to its elements
  // stay valid until the program ends.
  static const std::vector<FicheJuridique> fiches = {
      {"entreprenant", "Le statut d'entreprenant"_fr, "Le statut le plus simple pour une petite activité individuelle."_fr,
       sourceJuridique(),
       {"L'entreprenant est une personne seule qui exerce une petite activité commerciale, artisanale ou agricole. Ce "
        "statut est prévu par l'Acte uniforme OHADA relatif au droit commercial général."_fr,
        "Une simple déclaration d'activité au guichet unique suffit : pas de capital à apporter, pas de statuts à "
        "rédiger. Les pièces à fournir et les frais varient selon le pays : renseignez-vous au guichet unique."_fr,
        "L'entreprenant tient au jour le jour un livre de ses recettes et de ses dépenses. Le logiciel le tient pour "
        "vous : chaque vente de la Caisse rapide et chaque dépense des Finances y sont notées."_fr,
        "Quand le chiffre d'affaires dépasse pendant deux années de suite le seuil fixé par le pays, l'entreprenant "
        "doit passer à une forme plus complète : commerçant inscrit au RCCM ou société. Vérifiez le seuil au guichet "
        "unique."_fr}},
      {"factures", "Ce qui figure sur une facture"_fr, "Les informations à faire apparaître sur vos factures."_fr,
       sourceJuridique(),
       {"Une facture indique d'habitude : le nom, l'adresse, le numéro RCCM et le NIF du vendeur ; le nom du client ; "
        "la date et un numéro unique ; pour chaque article la désignation, la quantité et le prix ; le total, la TVA "
        "s'il y en a, et la somme à payer."_fr,
        "Les factures du logiciel sont numérotées à la suite, sans trou ni doublon, et ne sont jamais effacées : une "
        "erreur se corrige en annulant la facture, qui reste visible avec la mention « annulée »."_fr,
        "Ce ne sont pas les factures « normalisées » ou certifiées qu'une administration fiscale peut exiger de "
        "certaines entreprises, avec un appareil ou un système agréé. Demandez au centre des impôts si vous êtes "
        "concerné."_fr}},
      {"comptabilite", "Tenir sa comptabilité"_fr, "Ce qu'une petite entreprise garde comme traces de son activité."_fr,
       sourceComptabilite(),
       {"Sous les seuils de chiffre d'affaires fixés par le droit comptable OHADA, une très petite entreprise peut "
        "tenir une comptabilité de trésorerie simplifiée : elle note chaque jour l'argent qui entre et l'argent qui "
        "sort."_fr,
        "Au-dessus de ces seuils, l'entreprise tient une comptabilité complète et établit chaque année ses états "
        "financiers : bilan, compte de résultat, tableau des flux de trésorerie et notes annexes."_fr,
        "Gardez toutes les pièces justificatives (factures d'achat, reçus, relevés de banque, contrats) pendant dix "
        "ans. Rangez leur scan dans le Coffre-fort et conservez les originaux papier."_fr,
        "Le journal et la balance de la Comptabilité simplifiée sont des documents préparatoires : ils aident votre "
        "expert-comptable ou votre centre de gestion agréé, qui établit les états officiels."_fr}},
      {"salarie", "Embaucher un premier salarié"_fr, "Les étapes habituelles avant d'employer quelqu'un."_fr,
       sourceSalarie(),
       {"Faites un contrat de travail écrit : poste, salaire, horaires, date d'entrée, durée du contrat (déterminée ou "
        "indéterminée) et période d'essai. Chacun garde un exemplaire signé."_fr,
        "Déclarez l'entreprise comme employeur à la Caisse nationale de sécurité sociale (CNSS), puis déclarez le "
        "salarié dès son embauche. Informez aussi l'inspection du travail quand la loi le demande."_fr,
        "Chaque mois, remettez un bulletin de paie et versez aux dates fixées les cotisations sociales (part du salarié "
        "et part de l'employeur) et l'impôt retenu sur le salaire. Le salaire ne peut pas être inférieur au salaire "
        "minimum du pays."_fr,
        "La Paie simplifiée calcule les bulletins avec des barèmes indicatifs : vérifiez les taux en vigueur auprès de "
        "la CNSS et du centre des impôts."_fr}},
      {"bail", "Le bail commercial"_fr, "Louer un local pour son activité."_fr, sourceJuridique(),
       {"Le bail commercial est le contrat par lequel un propriétaire loue un local à une personne qui y exerce son "
        "activité. Après deux ans d'occupation, le locataire qui a respecté le bail a en principe droit à son "
        "renouvellement."_fr,
        "Un bail écrit indique les noms des deux parties, l'adresse et la description du local, l'activité prévue, le "
        "loyer et sa date de paiement, la caution, la durée, et les conditions de renouvellement et de départ."_fr,
        "Rangez le bail dans le Coffre-fort avec sa date de fin : vous serez prévenu 30 jours avant, le temps de "
        "discuter du renouvellement."_fr}},
  };
  return fiches;
}

// Scans the list, which is short enough to need no index. The pointer leads into the static list:
// the caller must not free it and may keep it. An id that matches no fiche gives nullptr, which
// panneauFiches takes as "show the grid".
const FicheJuridique* ficheJuridique(std::string_view id) {
  for (const auto& f : fichesJuridiques())
    if (f.id == id) return &f;
  return nullptr;
}

// The date `aujourdhui` is a parameter, so the same source can be drawn as current or outdated
// without reading a clock here. `module` only prefixes the action of the button: with "abc" the
// click sends "abc.professionnels", which that module must handle.
Noeud blocSource(const SourceFiche& s, std::string_view aujourdhui, std::string_view module) {
  Noeud bloc = el("div", "bloc-source").testid("bloc-source");
  if (sourceDepassee(s, aujourdhui))
    bloc << (el("p", "source-depassee") << "Cette fiche a plus de 12 mois : elle peut être dépassée."_fr);
  const std::string sep = std::string(deuxPoints());
  // The labels go through tr one by one because the line is joined into a single string. The
  // country and the source are inserted as they are stored, while the review text, a plain string
  // at this point, goes through trTexte.
  bloc << (el("p", "sous-ligne source-ligne")
           << (tr("Pays"_fr) + sep + s.pays + " · " + tr("Mise à jour"_fr) + sep + formatDate(s.date) + " · " +
               tr("Source"_fr) + sep + s.source + " · " + tr("Relecture"_fr) + sep + trTexte(s.relecteur)));
  Noeud avis = el("div", "avis-source");
  avis << (el("p") << "Information générale, non un conseil professionnel. Pour votre cas, consultez un professionnel "
                      "agréé."_fr);
  avis << bouton("Parler à un professionnel"_fr, std::string(module) + ".professionnels").classe("bouton-secondaire");
  bloc << std::move(avis);
  return bloc;
}

// The content comes from professionnels(), so a new entry there appears here without other change.
// The caller chooses the action that closes the dialog, which lets several modules share it.
Noeud dialogueProfessionnels(std::string_view actionFermer) {
  Noeud liste = el("ul", "liste-professionnels");
  for (const auto& p : professionnels())
    liste << (el("li") << (el("strong") << p.nom) << (el("span", "sous-ligne") << p.pourquoi));
  return fenetreDialogue("CONSEIL"_fr, tr("Parler à un professionnel"_fr), std::move(liste), "dialogue-professionnels",
                         actionFermer, {"", true, false});
}

// Returns one of two separate trees: the open fiche when `ouverte` is a known id, otherwise the
// grid. An outdated or mistyped id therefore falls back to the grid instead of raising an error.
Noeud panneauFiches(Contexte& ctx, std::string_view ouverte, std::string_view module) {
  const std::string m(module);
  if (const FicheJuridique* f = ficheJuridique(ouverte)) {
    Noeud article = el("article", "carte fiche-ouverte").testid("fiche-" + std::string(f->id));
    // The way back uses the same `.fiche` action as the cards, so a module has a single action to
    // handle for opening and closing.
    article << boutonSymbole("←", "Toutes les fiches"_fr, m + ".fiche", "").classe("bouton-secondaire");
    article << (el("h2") << f->titre);
    for (const auto& p : f->paragraphes) article << (el("p", "paragraphe-fiche") << p);
    // Today's date is read from the environment at each drawing, so the outdated line appears by
    // itself once the year has passed.
    article << blocSource(f->source, ctx.env.aujourdhui(), module);
    return article;
  }
  Noeud grille = el("div", "grille-fiches").testid("fiches");
  for (const auto& f : fichesJuridiques()) {
    // The card is a real button carrying the fiche's id with its action; that id comes back as
    // `ouverte` at a later drawing. For the lease, the action is `<module>.fiche` with "bail".
    Noeud carte = el("button", "carte carte-fiche").attr("type", "button").action(m + ".fiche", std::string(f.id));
    carte.testid("carte-" + std::string(f.id));
    carte << (el("strong", "titre-fiche") << f.titre) << (el("span", "resume-fiche") << f.resume);
    carte << (el("small", "sous-ligne") << (f.source.pays + " · " + formatDate(f.source.date)));
    grille << std::move(carte);
  }
  return grille;
}

}  // namespace kobel
