/*
 * These tests check the barcode code at three levels: the width patterns and check value against
 * hand-computed results, the SVG text and its number formatting, and finally a full round trip
 * through external programs. The round trip writes each drawing to a temporary directory, runs a
 * decoding script on it and compares the printed text with the input. It relies on executer, which
 * starts a child process and collects its standard output and exit code.
 */
#include "ui/sales/catalogue/codes_barres.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "ui/core/texte.hpp"

// Handed to posix_spawnp so that the child gets the same environment as the test.
extern char** environ;

namespace kobel {

namespace {
int modules(const std::string& motifs) {
  int n = 0;
  for (char c : motifs) n += c - '0';
  return n;
}
}  // namespace

TEST(Code128, MotifsEtValeurDeControle) {
  const std::string start = "211214", stop = "2331112";
  // With no characters the sum is just 104, and 104 mod 103 = 1, so the check symbol is pattern 1,
  // "222122".
  MotifsCode128 vide = motifsCode128("");
  EXPECT_EQ(vide.motifs, start + "222122" + stop);
  EXPECT_EQ(vide.controle, 1);
  MotifsCode128 a = motifsCode128("A");
  EXPECT_EQ(a.motifs, start + "111323" + "131123" + stop);
  EXPECT_EQ(a.controle, 34);
  // KBART0001: 104 + 43·1 + 34·2 + 33·3 + 50·4 + 52·5 + 16·6 + 16·7 + 16·8 + 17·9 = 1263 ≡ 27
  EXPECT_EQ(motifsCode128("KBART0001").controle, 27);
  // Every symbol is 11 modules wide, Stop 13.
  for (std::string t : {"", "A", "KBART0001", "Riz 25 kg ~{}|"})
    EXPECT_EQ(modules(motifsCode128(t).motifs), 11 * (static_cast<int>(t.size()) + 2) + 13) << t;
}

TEST(Code128, CaractereHorsDeLEspaceAuTilde) {
  // The second member is the character the message must quote: a whole UTF-8 character, not its
  // first byte. For the label emoji, only the first code point is expected, without the variation
  // selector that follows it.
  for (auto [texte, fautif] : std::vector<std::pair<std::string, std::string>>{
           {"Café", "é"}, {"A\tB", "\t"}, {"5€", "€"}, {"x\x7f", "\x7f"}, {"🏷️", "🏷"}}) {
    try {
      motifsCode128(texte);
      ADD_FAILURE() << texte;
    } catch (const ErreurMetier& e) {
      EXPECT_EQ(std::string(e.what()), "Caractère non accepté dans un code-barres : " + fautif);
    }
  }
}

TEST(SvgCodeBarres, ZonesDeSilenceCoordonneesEtDimensions) {
  std::string svg = svgCodeBarres("A");
  // Start B + A + check + Stop = 35 + 13 = 46 modules; 46 × 1.4 + 28 = 92.4
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"92\" height=\"40\" viewBox=\"0 0 92.40 40\">", 0),
            0u)
      << svg;
  EXPECT_NE(svg.find("<rect x=\"14.00\" y=\"0\" width=\"2.80\" height=\"40\"/>"), std::string::npos);
  EXPECT_EQ(svg.find("fill"), std::string::npos);
  std::regex rect("<rect ");
  // Start B, "A" and the check symbol have three bars each, and Stop has four: 13 rectangles.
  EXPECT_EQ(std::distance(std::sregex_iterator(svg.begin(), svg.end(), rect), std::sregex_iterator()), 3 * 3 + 4);
  EXPECT_EQ(svg.substr(svg.size() - 6), "</svg>");
  // Other sizes: quiet zones follow the module.
  std::string petit = svgCodeBarres("", 30, 2);
  // Start B, check and Stop make 11 + 11 + 13 = 35 modules; 35 × 2 + 2 × 20 = 110.
  EXPECT_NE(petit.find("width=\"110\" height=\"30\" viewBox=\"0 0 110.00 30\""), std::string::npos) << petit;
  EXPECT_NE(petit.find("<rect x=\"20.00\""), std::string::npos);
}

TEST(SvgCodeBarres, DeuxDecimalesCommeJavaScript) {
  struct Cas {
    double x;
    int d;
    const char* attendu;
  };
  for (const auto& c : std::vector<Cas>{{14, 2, "14.00"},
                                        {1.125, 2, "1.13"},  // exact half: up (printf would give 1.12)
                                        {0.125, 2, "0.13"},
                                        {1.005, 2, "1.00"},  // 1.00499999999999989...
                                        {2.675, 2, "2.67"},
                                        {99.995, 2, "100.00"},  // 99.99500000000000454...
                                        {9.999, 2, "10.00"},
                                        {2.5, 0, "3"},
                                        {-1.125, 2, "-1.13"},
                                        {-0.001, 2, "-0.00"},
                                        {92.39999999999999, 2, "92.40"}})
    EXPECT_EQ(enFixe(c.x, c.d), c.attendu) << c.x;
}

namespace {
// Runs a program (argument vector, no shell) and gives what it printed.
std::string executer(const std::vector<std::string>& args, int& code) {
  int tube[2];
  if (pipe(tube) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, tube[1], 1);
  posix_spawn_file_actions_addclose(&actions, tube[0]);
  std::vector<char*> argv;
  // The pointers borrow the strings in args, which must stay unchanged until the spawn call
  // returns.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its own write end before reading, or the read loop would never see the
  // end of the output.
  close(tube[1]);
  std::string sortie;
  char buf[4096];
  ssize_t n;
  while ((n = read(tube[0], buf, sizeof buf)) > 0) sortie.append(buf, static_cast<size_t>(n));
  close(tube[0]);
  // Stays -1 when the program could not be started; a child that ended by a signal also gives -1.
  code = -1;
  if (rc == 0) {
    int statut = 0;
    // Waiting comes after the pipe has been emptied, since a child with a lot of output would
    // otherwise block on a full pipe while the parent waits for it.
    waitpid(pid, &statut, 0);
    code = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
  }
  return sortie;
}
bool disponible(const std::string& programme) {
  int code;
  // "command -v" is built into the shell, so it has to go through sh.
  executer({"sh", "-c", "command -v " + programme}, code);
  return code == 0;
}
}  // namespace

// The drawing is read back by an independent decoder (rsvg-convert renders it,
// zbar reads it): the pattern table, the check character and the quiet zones
// are all right. Both tools are installed by the set-up (make deps).
TEST(SvgCodeBarres, LuParUnDecodeurIndependant) {
  ASSERT_TRUE(disponible("rsvg-convert")) << "rsvg-convert missing (Debian package librsvg2-bin): run make deps";
  ASSERT_TRUE(disponible("zbarimg")) << "zbarimg missing (Debian package zbar-tools): run make deps";
  const std::string script = std::string(KOBEL_SOURCES) + "/tests/codes-barres/decoder.sh";
  // mkdtemp replaces the X's in place, which is why this is a writable array and not a constant.
  char modele[] = "/tmp/kobel-codes-XXXXXX";
  ASSERT_NE(mkdtemp(modele), nullptr);
  const std::string dossier = modele;
  // Every character from space to tilde appears at least once.
  const std::vector<std::string> textes = {
      "KBART0001", "6111234567890", "Riz 25 kg",
      "!\"#$%&'()*+,- ./0123456789:;<=>?", "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_", "`abcdefghijklmnopqrstuvwxyz{|}~"};
  for (size_t i = 0; i < textes.size(); ++i) {
    std::string chemin = dossier + "/code" + std::to_string(i) + ".svg";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the decoder opens it.
    std::ofstream(chemin) << svgCodeBarres(textes[i]);
    int code;
    std::string lu = executer({"bash", script, chemin}, code);
    EXPECT_EQ(code, 0) << textes[i];
    // Just one final newline is removed; any other difference in spacing still fails the
    // comparison.
    if (!lu.empty() && lu.back() == '\n') lu.pop_back();
    EXPECT_EQ(lu, textes[i]);
  }
  int code;
  executer({"rm", "-rf", dossier}, code);
}

}  // namespace kobel
