// The quick till through the real interface: a whole sale from the keyboard,
// the change and the credit shown live, the three refusals, scanner bursts
// wherever the focus is, and a large customer list.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { demarrer, ouvrirModule } from './outils.js';
import { FIXTURE, clientsNombreux } from './caisse-donnees.js';

let app;
before(async () => { app = await demarrer({ avant: FIXTURE }); });
after(async () => { await app?.fermer(); });

// Each test starts on a fresh till (leaving the module empties the cart).
beforeEach(async () => {
  const { page } = app;
  await ouvrirModule(page, 'dashboard');
  await ouvrirModule(page, 'caisse');
  await page.locator('#champ-scan').waitFor();
  await page.waitForFunction(() => document.activeElement?.id === 'champ-scan');
});

// A scanner: the code a few milliseconds a key, then Enter.
async function rafale(page, code) {
  await page.keyboard.type(code, { delay: 4 });
  await page.keyboard.press('Enter');
}
// Typing by hand: well apart.
const aLaMain = (page, texte) => page.keyboard.type(texte, { delay: 90 });

// Tab until the element has the focus (keyboard only).
async function tabVers(page, cible, max = 60) {
  for (let i = 0; i < max; i++) {
    if (await cible.evaluate((el) => el === document.activeElement)) return;
    await page.keyboard.press('Tab');
  }
  throw new Error('élément jamais atteint au clavier');
}

const panier = (page) => page.getByTestId('panier');
const lignes = (page) => panier(page).locator('.ligne-panier');
async function attendreLignes(page, n) {
  await page.waitForFunction((n) => document.querySelectorAll('.ligne-panier').length === n, n);
}
const texte = async (loc) => (await loc.textContent()).replace(/\s+/g, ' ').trim();

test('une vente entière au clavier : trois codes dont un inconnu, quantité, remise, client, mode, validation, reçu', async () => {
  const { page, contexte } = app;
  await rafale(page, '6001234567890');
  await attendreLignes(page, 1);
  await rafale(page, 'art-0002');  // an article code, in any case
  await attendreLignes(page, 2);
  await rafale(page, '999888777');
  const dialogue = page.getByTestId('dialogue-article');
  await dialogue.getByRole('heading', { name: "Code inconnu : créer l'article" }).waitFor();
  assert.equal(await dialogue.getByLabel('Code-barres (facultatif)').inputValue(), '999888777');
  await page.waitForFunction(() => document.activeElement?.name === 'nom');
  await aLaMain(page, 'Bougie');
  await page.keyboard.press('Tab');
  await aLaMain(page, '250');
  await page.keyboard.press('Enter');
  await dialogue.waitFor({ state: 'detached' });
  await attendreLignes(page, 3);
  assert.match(await texte(lignes(page).nth(2)), /Bougie/);

  // Three rice bags instead of one.
  const quantite = lignes(page).nth(0).getByLabel('Quantité');
  await tabVers(page, quantite);
  await page.keyboard.press('Control+A');
  await aLaMain(page, '3');
  await page.keyboard.press('Tab');
  await page.waitForFunction(() => document.querySelector('[data-testid="total"]').textContent.includes('11'));
  assert.match(await texte(lignes(page).nth(0).getByTestId('montant-ligne')), /^9\s600 FCFA$/);

  await tabVers(page, page.getByLabel('Remise (FCFA)'));
  await aLaMain(page, '350');
  // 9 600 + 1 500 + 250 − 350
  await page.waitForFunction(() => /11\s000/.test(document.querySelector('[data-testid="total"]').textContent));

  await tabVers(page, page.getByLabel('Client', { exact: true }));
  await page.keyboard.press('ArrowDown');  // Moussa Issa, the first customer
  await page.waitForFunction(() => document.querySelector('#choix-client').value === 'cli-2');

  await tabVers(page, page.getByRole('button', { name: 'Crédit', exact: true }));
  await page.keyboard.press('Enter');
  const montant = page.getByLabel('Déjà payé (FCFA)');
  await montant.waitFor();
  assert.equal(await montant.inputValue(), '0');
  await tabVers(page, montant);
  await page.keyboard.press('Control+A');
  await aLaMain(page, '1000');
  await page.getByTestId('reste-credit').filter({ hasText: '10' }).waitFor();
  assert.match(await texte(page.getByTestId('reste-credit')), /^Reste en crédit : 10\s000 FCFA \(Moussa Issa\)$/);
  await page.keyboard.press('Enter');

  const confirmation = page.getByTestId('dialogue-confirmation');
  await confirmation.getByRole('heading', { name: 'Je valide cette vente ?' }).waitFor();
  await page.waitForFunction(() => document.activeElement?.textContent === 'Oui, valider');
  const resume = await texte(confirmation.getByTestId('resume-confirmation'));
  assert.match(resume, /^Total : 11\s000 FCFA · Payé : 1\s000 FCFA · Crédit : 10\s000 FCFA \(Moussa Issa\)$/);
  assert.deepEqual((await confirmation.locator('li').allTextContents()).map((t) => t.replace(/\s+/g, ' ')),
    ['3 × Riz parfumé 5 kg : 9 600 FCFA', '1 × Huile 1 L : 1 500 FCFA', '1 × Bougie : 250 FCFA']);
  await page.keyboard.press('Enter');

  await page.getByRole('status').filter({ hasText: 'Vente REC-2026-000002 enregistrée' }).waitFor();
  // The state after a sale: cart emptied, customer and mode reset, the scan field focused again.
  await confirmation.waitFor({ state: 'detached' });
  assert.ok(await panier(page).getByText('Le panier est vide.').isVisible());
  assert.equal(await page.locator('#choix-client').inputValue(), '');
  assert.equal(await page.getByRole('button', { name: 'Espèces' }).getAttribute('aria-pressed'), 'true');
  assert.equal(await page.getByLabel('Montant reçu (FCFA)').inputValue(), '');
  assert.equal(await page.getByLabel('Remise (FCFA)').inputValue(), '');
  await page.waitForFunction(() => document.activeElement?.id === 'champ-scan');
  assert.match(await texte(page.getByTestId('derniere-vente')), /✓ REC-2026-000002 · 11\s000 FCFA/);
  // Moussa now owes the remainder.
  assert.match(await page.locator('#choix-client option[value="cli-2"]').textContent(), /Moussa Issa · doit 10\s000 FCFA/);

  const [recu] = await Promise.all([
    contexte.waitForEvent('page'),
    (async () => {
      await tabVers(page, page.getByRole('button', { name: 'Imprimer le reçu' }));
      await page.keyboard.press('Enter');
    })(),
  ]);
  await recu.waitForLoadState();
  assert.match(await recu.content(), /REC-2026-000002/);
  await recu.close();

  const ventes = JSON.parse(await app.lireCle('kobel-durim-ventes-v1'));
  const v = ventes[0];
  assert.equal(v.numero, 'REC-2026-000002');
  assert.equal(v.clientId, 'cli-2');
  assert.deepEqual([v.total, v.paye, v.remise, v.mode, v.origine, v.magasinId], [11000, 1000, 350, 'Espèces', 'caisse', 'principal']);
  assert.match(v.echeance, /^\d{4}-\d{2}-\d{2}$/);
  assert.deepEqual(v.lignes.map((l) => [l.libelle, l.quantite, l.prixUnitaire]),
    [['Riz parfumé 5 kg', 3, 3200], ['Huile 1 L', 1, 1500], ['Bougie', 1, 250]]);
  const articles = JSON.parse(await app.lireCle('kobel-durim-articles-v1'));
  assert.equal(articles.find((a) => a.nom === 'Bougie').codeBarres, '999888777');
});
