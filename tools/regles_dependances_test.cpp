/*
 * Runs the dependency checkers of tools/regles_dependances.hpp on source text held in strings, so
 * no source file is read from disk. A test hands a checker a path and a text, then compares the
 * infractions that come back by line, offending text or message. The path is part of the input:
 * the same text can be refused in one folder and accepted in another. Whether an include names a
 * known file is answered by a callback over a small in-memory set, and the cycle tests build both
 * the texts and that set from one tree.
 */
#include "tools/regles_dependances.hpp"

#include <gtest/gtest.h>

#include <set>

namespace kobel::outils {

namespace {
// A small source tree: the files a quoted include may name.
const std::set<std::string> kArbre = {"ui/core/texte.hpp", "ui/core/stockage.hpp", "ui/sales/stock.hpp",
                                      "ui/money/comptes.hpp", "host/commandes.hpp", "host/plateforme.hpp",
                                      "ui/sales/voisin.hpp"};
// Takes the place of a disk lookup. The match is on the whole string, so a path is found only in
// its full form from the root: "ui/core/stockage.hpp" is known, while "stockage.hpp" alone must
// first be joined to the including file's folder.
bool existe(const std::string& c) { return kArbre.count(c) > 0; }

// Keeps the line numbers in the order the checker gave them, repeats included, so one comparison
// catches a missing, extra or misplaced infraction.
std::vector<int> lignesRefusees(std::string_view fichier, std::string_view src) {
  std::vector<int> r;
  for (const auto& i : verifierInclusions(fichier, src, existe)) r.push_back(i.ligne);
  return r;
}
}  // namespace

// Each row is checked as a source of its own. Relative names count from the including file's
// folder: from ui/core/session.cpp, "../money/comptes.hpp" leads to ui/money and is refused. The
// target need not exist: "../sales/pas_encore_la.hpp" is refused without being in kArbre.
TEST(ReglesDependances, InclusionsRefuseesEtPermises) {
  struct Cas {
    const char* fichier;
    const char* ligne;
    bool refusee;
  };
  // The list type is spelled out because nested braces alone give the loop nothing to deduce Cas
  // from. Test files get a little more room for platform headers: <unistd.h> is refused in
  // stockage.cpp and allowed in stockage_test.cpp, but <sys/socket.h> is refused in the test as
  // well.
  for (const Cas& c : std::initializer_list<Cas>{
           // ui/core and the domain folders
           {"ui/core/session.cpp", "#include \"ui/sales/stock.hpp\"", true},
           {"ui/core/session.hpp", "#include \"ui/steering/tableau.hpp\"", true},  // a later folder, not there yet
           {"ui/core/session.cpp", "#include \"../money/comptes.hpp\"", true},
           {"ui/core/session.cpp", "#include \"../sales/pas_encore_la.hpp\"", true},
           {"ui/core/session.cpp", "#include <ui/creation/projet.hpp>", true},
           {"ui/core/session.cpp", "#include \"ui/core/texte.hpp\"", false},
           {"ui/core/session.cpp", "#include \"stockage.hpp\"", false},
           {"ui/sales/caisse.cpp", "#include \"ui/core/texte.hpp\"", false},
           {"ui/money/comptes.cpp", "#include \"ui/sales/stock.hpp\"", false},
           // domain folders, one way
           {"ui/sales/caisse/caisse.cpp", "#include \"ui/money/comptes/comptes.hpp\"", true},
           {"ui/sales/caisse/caisse_test.cpp", "#include \"ui/money/comptes/comptes.hpp\"", true},
           {"ui/sales/caisse/caisse_ecran.cpp", "#include \"ui/steering/tableau/tableau.hpp\"", true},
           {"ui/sales/caisse/caisse.cpp", "#include \"../../creation/projet/projet.hpp\"", true},
           {"ui/money/paie/paie.cpp", "#include \"ui/steering/alertes/alertes.hpp\"", true},
           {"ui/money/paie/paie.cpp", "#include \"ui/creation/projet/projet.hpp\"", true},
           {"ui/money/paie/paie.cpp", "#include \"ui/sales/ventes/ventes.hpp\"", false},
           {"ui/steering/tableau/tableau.cpp", "#include \"ui/money/journal/journal.hpp\"", false},
           {"ui/creation/projet/projet.cpp", "#include \"ui/sales/ventes/ventes.hpp\"", false},
           {"ui/sales/caisse.cpp", "#include \"voisin.hpp\"", false},
           // host/
           {"ui/sales/caisse.cpp", "#include \"host/commandes.hpp\"", true},
           {"ui/core/session_test.cpp", "#include \"host/plateforme.hpp\"", true},
           {"ui/sales/caisse.cpp", "#include \"../../host/plateforme.hpp\"", true},
           {"ui/sales/caisse.cpp", "#include \"ui/../host/commandes.hpp\"", true},
           // desktop, web view, HTTP
           {"ui/core/session.cpp", "#include <gtk/gtk.h>", true},
           {"ui/core/session.cpp", "#include <webkit2/webkit2.h>", true},
           {"ui/core/session.cpp", "#include <gio/gio.h>", true},
           {"ui/core/session.cpp", "#include <glib.h>", true},
           {"ui/core/session.cpp", "#include <glib/gstdio.h>", true},
           {"ui/core/session.cpp", "#include <httplib.h>", true},
           {"ui/core/session.cpp", "#include \"httplib.h\"", true},
           {"ui/core/session.cpp", "#include <curl/curl.h>", true},
           {"ui/core/session.cpp", "#include <libsoup/soup.h>", true},
           {"ui/core/session.cpp", "#include <cairo.h>", true},
           {"ui/core/session.cpp", "#include <wayland-client.h>", true},
           {"ui/sales/caisse_test.cpp", "#include <gtk/gtk.h>", true},
           // platform headers
           {"ui/core/stockage.cpp", "#include <unistd.h>", true},
           {"ui/core/stockage.cpp", "#include <sys/file.h>", true},
           {"ui/core/stockage.cpp", "#include <fcntl.h>", true},
           {"ui/core/stockage.cpp", "#include <windows.h>", true},
           {"ui/core/stockage_test.cpp", "#include <unistd.h>", false},
           {"ui/core/stockage_test.cpp", "#include <sys/wait.h>", false},
           {"ui/core/stockage_test.cpp", "#include <sys/socket.h>", true},
           {"ui/core/stockage_test.cpp", "#include <dlfcn.h>", true},
           // allowed libraries
           {"ui/core/stockage.cpp", "#include <sqlite3.h>", false},
           {"ui/core/json.cpp", "#include <nlohmann/json.hpp>", false},
           {"ui/core/crypto.cpp", "#include <openssl/evp.h>", false},
           {"ui/core/texte.cpp", "#include <utf8proc.h>", false},
           {"ui/core/texte.cpp", "#include <csignal>", false},
           {"ui/core/texte.cpp", "#include <filesystem>", false},
           // how the directive is written
           {"ui/core/session.cpp", "  #  include   <gtk/gtk.h>  // window", true},
           {"ui/core/session.cpp", "#include_next <unistd.h>", true},
           {"ui/core/session.cpp", "// #include <gtk/gtk.h>", false},
           {"ui/core/session.cpp", "/* #include <gtk/gtk.h> */ int x;", false},
           {"ui/core/session.cpp", "const char* s = \"#include <gtk/gtk.h>\";", false},
           // only ui/ is under these rules
           {"host/fenetre.cpp", "#include <gtk/gtk.h>", false},
           {"host/serveur_dev.cpp", "#include \"ui/sales/stock.hpp\"", false},
       }) {
    auto r = verifierInclusions(c.fichier, std::string("// start\n") + c.ligne + "\n", existe);
    // A refused row must give exactly one infraction: an include that breaks two rules at once may
    // not be reported twice.
    EXPECT_EQ(r.size(), c.refusee ? 1u : 0u) << c.fichier << " : " << c.ligne;
    // EXPECT_EQ lets the test go on after a failure, so the size is tested again before r[0] is
    // read.
    if (c.refusee && r.size() == 1) {
      EXPECT_EQ(r[0].fichier, c.fichier);
      EXPECT_EQ(r[0].ligne, 2) << c.ligne;
      // Only the presence of a message is required, so its wording can change without touching the
      // table.
      EXPECT_FALSE(r[0].regle.empty());
    }
  }
}

TEST(ReglesDependances, LignesExactesEtCommentairesSurPlusieursLignes) {
  const char* src =
      "#include \"ui/core/texte.hpp\"\n"  // 1
      "/* an old note:\n"                 // 2
      "#include <gtk/gtk.h>\n"            // 3
      "*/\n"                              // 4
      "#include <string>\n"               // 5
      "#include \"host/commandes.hpp\"\n" // 6
      "/* x */ #include <unistd.h>\n"     // 7
      "\n"                                // 8
      "#include <webkit2/webkit2.h>";     // 9, no final newline
  EXPECT_EQ(lignesRefusees("ui/sales/caisse.cpp", src), (std::vector<int>{6, 7, 9}));
  auto r = verifierInclusions("ui/sales/caisse.cpp", src, existe);
  // ASSERT stops the test here on a wrong size, since r[2] is read below.
  ASSERT_EQ(r.size(), 3u);
  // The reported text keeps its delimiters, quotes or angle brackets, as written in the source.
  EXPECT_EQ(r[0].inclusion, "\"host/commandes.hpp\"");
  EXPECT_EQ(r[2].inclusion, "<webkit2/webkit2.h>");
}

namespace {
// The cycles found in a small tree given as (path, includes): each include
// reported as "file:line <- cycle".
std::vector<std::string> cyclesDe(const std::vector<std::pair<std::string, std::vector<std::string>>>& arbre) {
  // Both inputs of verifierCycles come from the same tree: the text of each file, and the set of
  // paths its callback accepts. An include of a path that is not an entry of the tree is therefore
  // unknown to the callback, which is why the tests also list files that include nothing.
  std::vector<std::pair<std::string, std::string>> sources;
  std::set<std::string> chemins;
  for (const auto& [f, inclus] : arbre) {
    std::string src;
    for (const auto& i : inclus) src += "#include \"" + i + "\"\n";
    sources.emplace_back(f, src);
    chemins.insert(f);
  }
  std::vector<std::string> r;
  for (const auto& i : verifierCycles(sources, [&](const std::string& c) { return chemins.count(c) > 0; })) {
    // Only the part from the first parenthesis on is compared, which leaves the wording before it
    // free. The message must contain one: without it p is npos and substr throws. A result looks
    // like "ui/sales/a/a.hpp:1 (ui/sales/a -> ui/sales/b -> ui/sales/a)".
    const size_t p = i.regle.find('(');
    r.push_back(i.fichier + ":" + std::to_string(i.ligne) + " " + i.regle.substr(p));
  }
  return r;
}
}  // namespace

// Edges link folders, not files: a.hpp includes b.hpp and b.cpp includes a.hpp, so no file
// includes itself in a circle, yet ui/sales/a and ui/sales/b form a cycle. Each include that makes
// an edge of the cycle is reported at its own line.
TEST(ReglesDependances, CyclesEntreDossiersDeModules) {
  using V = std::vector<std::string>;
  // Two folders that include each other, the second through its .cpp.
  EXPECT_EQ(cyclesDe({{"ui/sales/a/a.hpp", {"ui/sales/b/b.hpp"}},
                      {"ui/sales/b/b.hpp", {}},
                      {"ui/sales/b/b.cpp", {"ui/sales/b/b.hpp", "ui/sales/a/a.hpp"}}}),
            (V{"ui/sales/a/a.hpp:1 (ui/sales/a -> ui/sales/b -> ui/sales/a)",
               "ui/sales/b/b.cpp:2 (ui/sales/a -> ui/sales/b -> ui/sales/a)"}));
  // A folder that only reads a cycle is not part of it; a ring of three is
  // reported include by include.
  EXPECT_EQ(cyclesDe({{"ui/money/m/m.hpp", {"ui/sales/s/s.hpp"}},
                      {"ui/sales/s/s.hpp", {"ui/sales/t/t.hpp"}},
                      {"ui/sales/t/t.cpp", {"ui/sales/s/s.hpp"}},
                      {"ui/sales/t/t.hpp", {}}}),
            (V{"ui/sales/s/s.hpp:1 (ui/sales/s -> ui/sales/t -> ui/sales/s)",
               "ui/sales/t/t.cpp:1 (ui/sales/s -> ui/sales/t -> ui/sales/s)"}));
  // The three includes carry the same chain, starting from ui/sales/a, instead of each starting
  // from its own folder.
  EXPECT_EQ(cyclesDe({{"ui/sales/a/a.hpp", {"ui/sales/b/b.hpp"}},
                      {"ui/sales/b/b.hpp", {"ui/sales/c/c.hpp"}},
                      {"ui/sales/c/c.hpp", {"ui/sales/a/a.hpp"}}}),
            (V{"ui/sales/a/a.hpp:1 (ui/sales/a -> ui/sales/b -> ui/sales/c -> ui/sales/a)",
               "ui/sales/b/b.hpp:1 (ui/sales/a -> ui/sales/b -> ui/sales/c -> ui/sales/a)",
               "ui/sales/c/c.hpp:1 (ui/sales/a -> ui/sales/b -> ui/sales/c -> ui/sales/a)"}));
  // Screens, tabs and tests stand above the module graph; a file beside its
  // own folder's files and ui/core make no edge.
  EXPECT_EQ(cyclesDe({{"ui/sales/a/a.hpp", {"ui/sales/b/b.hpp", "ui/core/texte.hpp", "ui/sales/a/a_detail.hpp"}},
                      {"ui/sales/a/a_detail.hpp", {}},
                      {"ui/sales/b/b.hpp", {}},
                      {"ui/sales/b/b_ecran.cpp", {"ui/sales/a/a.hpp"}},
                      {"ui/sales/b/b_onglet.hpp", {"ui/sales/a/a.hpp"}},
                      {"ui/sales/b/b_test.cpp", {"ui/sales/a/a.hpp"}},
                      {"ui/core/texte.hpp", {}}}),
            V{});
  // The known includes are tolerated one by one: another include that closes
  // the same cycle is reported.
  const std::pair<std::string, std::vector<std::string>> journal = {"ui/money/journal/journal.hpp",
                                                                    {"ui/money/comptes/comptes.hpp"}};
  // journal.hpp reads comptes and comptes.cpp reads tresorerie.hpp, which closes a loop between
  // the two folders, but the result must stay empty.
  EXPECT_EQ(cyclesDe({journal,
                      {"ui/money/journal/tresorerie.hpp", {}},
                      {"ui/money/comptes/comptes.hpp", {}},
                      {"ui/money/comptes/comptes.cpp", {"ui/money/journal/tresorerie.hpp"}}}),
            V{});
  // Same two folders, but the way back now goes from comptes.hpp to journal.hpp. Both includes of
  // this tree are expected, so the include in journal.hpp is not exempt by itself: it counts again
  // once another include closes the loop.
  EXPECT_EQ(cyclesDe({journal,
                      {"ui/money/journal/tresorerie.hpp", {}},
                      {"ui/money/comptes/comptes.hpp", {"ui/money/journal/journal.hpp"}}})
                .size(),
            2u);
}

// Here the edges join whole domains such as ui/steering and ui/creation, a level above the module
// folders of the previous test.
TEST(ReglesDependances, CyclesEntreDossiersMetier) {
  // Two later domains may read each other one way, never both ways (screens
  // and tests included: the domain order holds for every file).
  EXPECT_EQ(cyclesDe({{"ui/steering/t/t.hpp", {"ui/creation/p/p.hpp"}}, {"ui/creation/p/p.hpp", {}}}),
            std::vector<std::string>{});
  // The way back comes from a screen file, which the module graph leaves out, so only the domain
  // check can find this cycle. The result follows the paths and not the input order:
  // ui/creation/p/p_ecran.cpp comes first although ui/steering/t/t.hpp is given first.
  EXPECT_EQ(cyclesDe({{"ui/steering/t/t.hpp", {"ui/creation/p/p.hpp"}},
                      {"ui/creation/p/p.hpp", {}},
                      {"ui/creation/p/p_ecran.cpp", {"ui/steering/t/t.hpp"}}}),
            (std::vector<std::string>{"ui/creation/p/p_ecran.cpp:1 (ui/creation -> ui/steering -> ui/creation)",
                                      "ui/steering/t/t.hpp:1 (ui/creation -> ui/steering -> ui/creation)"}));
}

// Only ui/core keeps things in the store object: a module that calls
// `memoire(` (its own cache) is refused, wherever the call sits on its line;
// the word in a comment, a text or another name is not a call.
TEST(ReglesDependances, MemoireDuStockageReserveeAuNoyau) {
  const char* src =
      "auto& a = env.stockage.memoire(\"x\");\n"       // 1
      "// s.memoire(\"dans un commentaire\")\n"          // 2
      "/* s.memoire(\n"                                  // 3
      "   encore */ f(\"memoire(\");\n"                  // 4
      "int memoireVive(); x.sansmemoire(1); c = 'm';\n"  // 5
      "s.memoire (cle); t->memoire(\n";                  // 6, two calls
  auto r = verifierMemoire("ui/sales/stock/stock.cpp", src);
  std::vector<int> lignes;
  for (const auto& i : r) lignes.push_back(i.ligne);
  EXPECT_EQ(lignes, (std::vector<int>{1, 6, 6}));
  EXPECT_EQ(r[0].inclusion, "memoire(");
  EXPECT_EQ(r[0].fichier, "ui/sales/stock/stock.cpp");
  // A leading "./" must not hide that a path lies in ui/core.
  for (const char* fichier : {"ui/core/vues.hpp", "./ui/core/sauvegarde.cpp"})
    EXPECT_TRUE(verifierMemoire(fichier, src).empty()) << fichier;
  EXPECT_EQ(verifierMemoire("ui/money/journal/tresorerie.cpp", "x.memoire(1);").size(), 1u);
}

// Unlike the memoire( check, this one also looks inside comments and strings, and ignores case:
// "DONNEES_Kobel_Durim_ventes_v1" in a comment is reported. The prefix must be complete, so
// "donnees_kobel_duri" gives nothing. The exemption goes by full path: ui/sales/stockage.cpp is
// refused although its file name is that of the store.
TEST(ReglesDependances, NomsDeTablesHorsDuStockage) {
  struct Cas {
    const char* fichier;
    const char* texte;
    std::vector<int> lignes;
  } cas[] = {
      {"ui/sales/clients/clients.cpp", "int a;\nq(\"SELECT * FROM \\\"donnees_kobel_durim_ventes_v1\\\"\");", {2}},
      {"ui/sales/ventes/ventes_test.cpp", "// DONNEES_Kobel_Durim_ventes_v1\n\n", {1}},
      {"bench/clients_bench.cpp", "donnees_kobel_durim_a donnees_kobel_durim_b\ndonnees_kobel_durim_c", {1, 1, 2}},
      {"host/main.cpp", "donnees_kobel_duri", {}},
      {"ui/sales/ventes/ventes.cpp", "tableCollection(cle::ventes)", {}},
      // the store itself, and only it
      {"ui/core/stockage.cpp", "\"donnees_kobel_durim_ventes_v1\"", {}},
      {"ui/core/stockage_test.cpp", "donnees_kobel_durim_essai_v1", {}},
      {"ui/core/codes.cpp", "donnees_kobel_durim_journal_v1", {1}},
      {"ui/sales/stockage.cpp", "donnees_kobel_durim_x", {1}},
  };
  for (const auto& c : cas) {
    std::vector<int> lignes;
    for (const auto& i : verifierNomsDeTables(c.fichier, c.texte)) lignes.push_back(i.ligne);
    EXPECT_EQ(lignes, c.lignes) << c.fichier << " : " << c.texte;
  }
  // The reported name stops at the closing quote and leaves out both quotes and the SQL around it.
  auto r = verifierNomsDeTables("ui/x.cpp", "FROM \"donnees_kobel_durim_ventes_v1\" WHERE");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].inclusion, "donnees_kobel_durim_ventes_v1");
}

}  // namespace kobel::outils
