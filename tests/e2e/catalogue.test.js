// The catalogue through the real interface: a new article with its opening
// stock, names shown as typed, the label sheet.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrer, lireMessage } from './outils.js';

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

  await page.getByTestId('etiquettes-ART-0002').fill('3');
  await page.getByTestId('etiquettes-ART-0001').fill('1');
  const [planche] = await Promise.all([
    contexte.waitForEvent('page'),
    page.getByRole('button', { name: 'Imprimer les étiquettes' }).click(),
  ]);
  await planche.waitForLoadState();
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
