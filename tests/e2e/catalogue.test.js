// The catalogue through the real interface: a new article with its opening
// stock, names shown as typed, the label sheet.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrer, lireMessage, ouvrirModule } from './outils.js';

let app;
before(async () => { app = await demarrer({}); });
after(async () => { await app?.fermer(); });

async function ouvrirCatalogue(page) {
  await page.locator('[data-module="catalogue"]').click();
  await page.getByRole('heading', { level: 1, name: 'Catalogue & codes-barres' }).waitFor();
}

async function creerArticle(page, { nom, prix, stock }) {
  await page.getByRole('button', { name: 'Nouvel article' }).click();
  const dialogue = page.getByRole('dialog');
  await dialogue.getByLabel("Nom de l'article").fill(nom);
  await dialogue.getByLabel('Prix de vente (FCFA)').fill(String(prix));
  await dialogue.getByLabel("Prix d'achat habituel (FCFA)").fill('1000');
  if (stock !== undefined) await dialogue.getByLabel('Stock de départ').fill(String(stock));
  await dialogue.getByRole('button', { name: 'Enregistrer' }).click();
  await page.getByRole('dialog').waitFor({ state: 'detached' });
  assert.ok(await page.getByRole('status').filter({ hasText: 'Article enregistré' }).isVisible());
}

// Fills the label counts of the catalogue (code → count), prints, and gives the sheet's tab.
async function imprimerPlanche(page, contexte, nombres) {
  for (const [code, n] of Object.entries(nombres)) await page.getByTestId(`etiquettes-${code}`).fill(n);
  const [planche] = await Promise.all([
    contexte.waitForEvent('page'),
    page.getByRole('button', { name: 'Imprimer les étiquettes' }).click(),
  ]);
  await planche.waitForLoadState();
  return planche;
}

test('un article créé avec un stock de départ paraît au catalogue et aux stocks', async () => {
  const { page } = app;
  await ouvrirCatalogue(page);
  assert.ok(await page.getByText("Aucun article pour l'instant.").isVisible());
  await creerArticle(page, { nom: 'Riz parfumé', prix: 1500, stock: 12 });
  const ligne = page.getByTestId('article-ART-0001');
  await ligne.waitFor();
  assert.match(await ligne.textContent(), /Riz parfumé/);
  assert.match(await ligne.textContent(), /KBART0001 \(interne\)/);
  assert.match(await ligne.textContent(), /12 pièce/);

  await page.locator('[data-module="stocks"]').click();
  const stock = page.getByTestId('stock-ART-0001');
  await stock.waitFor();
  assert.equal(await stock.getByTestId('niveau').textContent(), '12 pièce');
  const derniers = page.getByTestId('derniers-mouvements');
  assert.match(await derniers.textContent(), /Entrée de stock/);
  assert.match(await derniers.textContent(), /Stock de départ/);
});

test('un nom avec & < > " \' se lit tel quel et reste échappé dans la page des étiquettes', async () => {
  const { page, contexte } = app;
  const nom = `Savon "Or" & <Fils> l'ami`;
  await ouvrirCatalogue(page);
  await creerArticle(page, { nom, prix: 300 });
  const ligne = page.getByTestId('article-ART-0002');
  await ligne.waitFor();
  assert.equal(await ligne.locator('strong').textContent(), nom);

  // Without a count, printing says what to do.
  await page.getByRole('button', { name: 'Imprimer les étiquettes' }).click();
  assert.equal(await lireMessage(page), "Indiquez le nombre d'étiquettes à imprimer pour au moins un article.");

  const planche = await imprimerPlanche(page, contexte, { 'ART-0002': '3', 'ART-0001': '1' });
  assert.equal(await planche.title(), 'Étiquettes');
  const source = await planche.evaluate(() => fetch(location.href).then((r) => r.text()));
  assert.ok(source.startsWith('<!doctype html>'));
  assert.ok(source.includes('Savon &quot;Or&quot; &amp; &lt;Fils&gt; l&#39;ami'), 'nom échappé dans la source');
  assert.ok(!source.includes(nom));
  const noms = await planche.locator('.etiquette .nom').allTextContents();
  assert.deepEqual(noms, [nom, nom, nom, 'Riz parfumé']);
  assert.deepEqual(await planche.locator('.etiquette .code').allTextContents(),
    ['KBART0002', 'KBART0002', 'KBART0002', 'KBART0001']);
  // Each label shows its bars.
  const largeur = await planche.locator('.etiquette svg').first().evaluate((svg) => svg.getBoundingClientRect().width);
  assert.ok(largeur > 50, `barres visibles (${largeur})`);
  await planche.close();
});

test('un code-barres avec un caractère refusé arrête la planche avec son message', async () => {
  const { page } = app;
  await ouvrirCatalogue(page);
  await page.getByTestId('article-ART-0001').getByRole('button', { name: 'Modifier' }).click();
  await page.getByRole('dialog').getByLabel('Code-barres').fill('Café-1');
  await page.getByRole('dialog').getByRole('button', { name: 'Enregistrer' }).click();
  await page.getByRole('dialog').waitFor({ state: 'detached' });
  await page.getByTestId('etiquettes-ART-0001').fill('2');
  await page.getByRole('button', { name: 'Imprimer les étiquettes' }).click();
  assert.equal(await lireMessage(page), 'Caractère non accepté dans un code-barres : é');
  assert.equal(app.contexte.pages().length, 1);
});

// A scanner types its code a few milliseconds a key, then Enter.
async function rafale(page, code) {
  await page.keyboard.type(code, { delay: 3 });
  await page.keyboard.press('Enter');
}

test('un code lu à la douchette dans le dialogue reste au champ, ✕ le vide, et la caisse retrouve l\'article', async () => {
  const { page } = app;
  await ouvrirCatalogue(page);
  await page.getByRole('button', { name: 'Nouvel article' }).click();
  const dialogue = page.getByRole('dialog');
  await dialogue.getByLabel("Nom de l'article").fill('Sucre 1 kg');
  const code = dialogue.getByLabel('Code-barres', { exact: true });
  await code.focus();
  // The scanner's Enter does not save an article whose price is not typed yet.
  await rafale(page, '6111234567890');
  await page.waitForTimeout(300);
  assert.ok(await dialogue.isVisible(), 'dialogue toujours ouvert');
  assert.equal(await code.inputValue(), '6111234567890');
  // ✕ empties the field even when nothing was drawn since the code was typed.
  await code.fill('XYZ');
  await dialogue.getByRole('button', { name: 'Laisser vide : un code interne est utilisé' }).click();
  await page.waitForFunction(() => document.activeElement?.id === 'champ-code-barres');
  assert.equal(await code.inputValue(), '');
  await code.focus();
  await rafale(page, '6111234567890');
  await dialogue.getByLabel('Prix de vente (FCFA)').fill('15000');
  await dialogue.getByLabel("Prix d'achat habituel (FCFA)").fill('12000');
  await dialogue.getByLabel('Stock de départ').fill('10');
  await dialogue.getByRole('button', { name: 'Enregistrer' }).click();
  await dialogue.waitFor({ state: 'detached' });
  const ligne = page.getByTestId('article-ART-0003');
  await ligne.waitFor();
  assert.match(await ligne.textContent(), /6111234567890/);
  assert.match(await ligne.textContent(), /15\s000\sFCFA/);

  await ouvrirModule(page, 'caisse');
  await page.waitForFunction(() => document.activeElement?.id === 'champ-scan');
  await rafale(page, '6111234567890');
  await page.getByTestId('panier').locator('.ligne-panier').filter({ hasText: 'Sucre 1 kg' }).waitFor();
});

// The bars of the sheet read back by hand: Start B, one symbol per character,
// the check symbol, Stop; 6111234567890 has the check value
// (104 + 22·1 + 17·2 + 17·3 + 17·4 + 18·5 + 19·6 + 20·7 + 21·8 + 22·9 + 23·10 + 24·11 + 25·12 + 16·13) mod 103 = 34.
test('la planche dessine le code lu par un lecteur et garde chaque texte dans son étiquette', async () => {
  const { page, contexte } = app;
  await ouvrirCatalogue(page);
  // A long shop code (a GS1 text) next to the EAN-13.
  const long = '(01)09501101530008(17)261231(10)LOT-2026-ABCDEFGHIJKLMN';
  await page.getByTestId('article-ART-0002').getByRole('button', { name: 'Modifier' }).click();
  await page.getByRole('dialog').getByLabel('Code-barres', { exact: true }).fill(long);
  await page.getByRole('dialog').getByRole('button', { name: 'Enregistrer' }).click();
  await page.getByRole('dialog').waitFor({ state: 'detached' });
  const planche = await imprimerPlanche(page, contexte, { 'ART-0001': '', 'ART-0002': '1', 'ART-0003': '1' });
  await planche.setViewportSize({ width: 794, height: 1123 });  // an A4 page's width
  assert.deepEqual(await planche.locator('.etiquette .code').allTextContents(), ['6111234567890', long]);
  const lu = await planche.locator('symbol').first().evaluate((s) => {
    const r = [...s.querySelectorAll('rect')].map((x) => [Number(x.getAttribute('x')), Number(x.getAttribute('width'))]);
    const modules = [];
    r.forEach(([x, w], i) => {
      if (i > 0) modules.push(Math.round((x - r[i - 1][0] - r[i - 1][1]) / 1.4));
      modules.push(Math.round(w / 1.4));
    });
    return { debut: r[0][0], motifs: modules.join(''), largeur: s.getAttribute('viewBox') };
  });
  assert.equal(lu.debut, 14);
  assert.equal(lu.largeur, '0 0 277.20 40');  // (15 × 11 + 13) modules × 1.4 + 28
  const symboles = lu.motifs.slice(0, -7).match(/.{6}/g);
  assert.equal(symboles.length, 15);
  assert.equal(symboles[0], '211214');  // Start B
  assert.deepEqual(symboles.slice(1, 3), ['223112', '123221']);  // "6" (22) and "1" (17)
  assert.equal(symboles[14], '131123');  // check value 34
  assert.equal(lu.motifs.slice(-7), '2331112');  // Stop
  // Three equal columns within the page, the long code wrapped inside its label.
  const mesures = await planche.locator('.etiquette').evaluateAll((els) => ({
    largeurs: els.map((e) => Math.round(e.getBoundingClientRect().width)),
    droite: Math.max(...els.map((e) => e.getBoundingClientRect().right)),
    page: document.documentElement.clientWidth,
    dehors: els.flatMap((e) => {
      const b = e.getBoundingClientRect();
      return [...e.children].filter((c) => {
        const r = c.getBoundingClientRect();
        return r.left < b.left - 0.5 || r.right > b.right + 0.5;
      }).map((c) => c.textContent);
    }),
  }));
  assert.equal(new Set(mesures.largeurs).size, 1, `colonnes égales (${mesures.largeurs})`);
  assert.ok(mesures.droite <= mesures.page, `dans la page (${mesures.droite} > ${mesures.page})`);
  assert.deepEqual(mesures.dehors, []);
  const hauteur = await planche.locator('.etiquette svg').first().evaluate((s) => s.getBoundingClientRect().height);
  assert.ok(Math.abs(hauteur - 12 * 96 / 25.4) < 0.5, `12 mm de haut (${hauteur})`);
  await planche.close();
});

test('à 1024 × 640, une ligne avec un EAN-13 et des milliers tient dans la carte, bouton « Modifier » compris', async () => {
  const { page } = app;
  await page.setViewportSize({ width: 1024, height: 640 });
  try {
    await ouvrirCatalogue(page);
    await page.getByRole('searchbox').fill('sucre');
    await page.getByTestId('article-ART-0003').waitFor();
    await page.waitForFunction(() => document.querySelectorAll('[data-testid^="article-"]').length === 1);
    const carte = page.getByTestId('catalogue-articles');
    const [defile, visible] = await carte.evaluate((c) => [c.scrollWidth, c.clientWidth]);
    assert.ok(defile <= visible, `pas de défilement horizontal (${defile} > ${visible})`);
    const bouton = await page.getByTestId('article-ART-0003').getByRole('button', { name: 'Modifier' }).boundingBox();
    const boite = await carte.boundingBox();
    assert.ok(bouton.x + bouton.width <= boite.x + boite.width);
    await page.getByRole('searchbox').fill('');
  } finally {
    await page.setViewportSize({ width: 1440, height: 900 });
  }
});
