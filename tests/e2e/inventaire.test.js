// Inventory counts through the real interface: counting with the scanner field
// (scans typed back to back, none lost) and by typing, the progress and the
// differences, validation by the owner and the levels it leaves; a seller
// counts without seeing costs and without the validation button.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrer, ouvrirModule, connecter, AWA, MOUSSA, HORLOGE_ESSAI } from './outils.js';

const CAPTURES = process.env.KOBEL_CAPTURES;

const article = (id, code, nom, codeBarres = '', actif = true) => ({
  id, code, nom, type: 'article', categorie: '', unite: 'sac', prixVente: 1500, prixAchat: 1000, codeBarres,
  stockMin: 0, stockMax: 0, actif, creeLe: '2026-03-01T08:00:00.000Z',
});
const achat = (id, articleId, quantite, cout) => ({
  id, articleId, magasinId: 'principal', quantite, type: 'achat', coutUnitaire: cout, reference: '', note: '',
  date: '2026-03-01T08:00:00.000Z',
});
const cles = (utilisateurs) => ({
  'kobel-durim-articles-v1': [
    article('riz', 'ART-0001', 'Riz parfumé 25 kg', '6001234500017'),
    article('huile', 'ART-0002', 'Huile 1 L'),
    article('sucre', 'ART-0003', 'Sucre en morceaux'),
    article('the', 'ART-0004', 'Thé vert (ancien)', '', false),
  ],
  'kobel-durim-mouvements-v1': [
    achat('m1', 'riz', 10, 12000),
    achat('m2', 'huile', 24, 900),
    achat('m3', 'sucre', 5, 650),
  ],
  ...(utilisateurs ? { 'kobel-durim-utilisateurs-v1': utilisateurs } : {}),
});

const ligne = (page, code) => page.getByTestId(`ligne-${code}`);
const titre = (page) => page.getByTestId('titre-inventaire');

async function attendreTexte(locator, attendu) {
  const limite = Date.now() + 10000;
  for (;;) {
    const t = (await locator.textContent())?.trim();
    if (t === attendu) return;
    if (Date.now() > limite) assert.equal(t, attendu);
    await new Promise((r) => setTimeout(r, 30));
  }
}

describe('inventaire du propriétaire', () => {
  let k;
  before(async () => { k = await demarrer({ cles: cles(), horloge: HORLOGE_ESSAI }); });
  after(async () => k?.fermer());

  test('compter à la douchette et à la main, voir les écarts, valider et retrouver les niveaux', async () => {
    const { page } = k;
    await ouvrirModule(page, 'inventaire');
    await page.getByText('Aucun inventaire en cours pour ce magasin.').waitFor();
    await page.getByRole('button', { name: 'Commencer un inventaire' }).click();
    await titre(page).waitFor();
    assert.equal((await titre(page).textContent()).trim(), 'INV-2026-000001 · 0 compté(s) sur 3');
    // The archived article has no line.
    assert.equal(await page.getByTestId('lignes-inventaire').locator('tbody tr').count(), 3);

    // Three scans typed back to back, as a scanner does, while every reply
    // takes 200 ms to come back: the next codes are typed before the page is
    // patched, and none is lost.
    const lent = async (route) => { await new Promise((r) => setTimeout(r, 200)); await route.continue(); };
    await page.route('**/evenement', lent);
    const scan = page.getByLabel('Compter à la douchette : chaque scan ajoute 1');
    await scan.focus();
    for (const code of ['6001234500017', 'art-0001', 'KBART0001']) {
      await page.keyboard.type(code, { delay: 0 });
      await page.keyboard.press('Enter');
    }
    await attendreTexte(ligne(page, 'ART-0001').getByTestId('ecart'), '-7');
    await page.unroute('**/evenement', lent);
    assert.equal(await ligne(page, 'ART-0001').getByRole('textbox').inputValue(), '3');
    assert.equal(await scan.inputValue(), '');
    await page.getByTestId('retour-scan').filter({ hasText: 'Riz parfumé 25 kg : 3 compté(s)' }).waitFor();

    // An unknown code is said under the field; the field keeps the focus.
    await page.keyboard.type('999', { delay: 0 });
    await page.keyboard.press('Enter');
    await page.getByRole('alert').filter({ hasText: 'Code inconnu ou article non stocké : 999' }).waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'scan-inventaire');
    // Enter on the empty field counts nothing.
    await page.keyboard.press('Enter');

    // Typed counts, with a decimal comma.
    const huile = ligne(page, 'ART-0002').getByRole('textbox');
    await huile.fill('25,5');
    await huile.press('Enter');
    await attendreTexte(ligne(page, 'ART-0002').getByTestId('ecart'), '+1,5');
    // A negative count is refused at its field and writes nothing.
    const sucre = ligne(page, 'ART-0003').getByRole('textbox');
    await sucre.fill('-2');
    await sucre.press('Tab');
    await ligne(page, 'ART-0003').getByText('Le nombre compté ne peut pas être négatif.').waitFor();
    assert.equal((await ligne(page, 'ART-0003').getByTestId('ecart').textContent()).trim(), '');

    assert.equal((await titre(page).textContent()).trim(), 'INV-2026-000001 · 2 compté(s) sur 3');
    assert.equal(await page.getByRole('progressbar').getAttribute('aria-valuenow'), '67');
    // Values at the average cost: −7 × 12 000 and +1.5 × 900.
    assert.equal((await ligne(page, 'ART-0001').getByTestId('valeur-ecart').textContent()).trim(), '-84\u202F000 FCFA');
    assert.equal((await ligne(page, 'ART-0002').getByTestId('valeur-ecart').textContent()).trim(), '1\u202F350 FCFA');
    assert.match(await page.getByTestId('ecart-total').textContent(),
      /Écart total en valeur : -82\u202F650 FCFA\. Les articles non comptés ne sont pas modifiés\./);
    if (CAPTURES) await page.screenshot({ path: `${CAPTURES}/inventaire-comptage.png`, fullPage: true });

    // Validation, after its confirmation.
    await page.getByRole('button', { name: "Valider l'inventaire" }).click();
    const boite = page.getByRole('alertdialog');
    await boite.getByText("Valider l'inventaire ? Les écarts deviendront des ajustements de stock.").waitFor();
    await boite.getByRole('button', { name: 'OK' }).click();
    await page.getByText('Inventaire INV-2026-000001 validé').waitFor();
    await page.getByText('Aucun inventaire en cours pour ce magasin.').waitFor();
    // The validation button is gone: the focus goes to the button that opens the next count.
    await page.waitForFunction(() => document.activeElement?.textContent === 'Commencer un inventaire');
    const valide = page.getByTestId('valide-INV-2026-000001');
    assert.match(await valide.textContent(), /Magasin principal/);
    assert.match(await valide.textContent(), /2 écart\(s\)/);
    if (CAPTURES) await page.screenshot({ path: `${CAPTURES}/inventaire-valide.png`, fullPage: true });

    // The stocks screen shows the counted levels; the uncounted article kept its own.
    await ouvrirModule(page, 'stocks');
    const niveau = (code) => page.getByTestId(`stock-${code}`).getByTestId('niveau').textContent();
    assert.equal(await niveau('ART-0001'), '3 sac');
    assert.equal(await niveau('ART-0002'), '25,5 sac');
    assert.equal(await niveau('ART-0003'), '5 sac');
    const derniers = await page.getByTestId('derniers-mouvements').locator('tbody tr').allTextContents();
    assert.equal(derniers.filter((l) => l.includes("Ajustement d'inventaire") && l.includes('INV-2026-000001')).length, 2);
    assert.deepEqual(k.erreursPage, []);
  });
});

describe('inventaire du vendeur', () => {
  let k;
  before(async () => {
    k = await demarrer({
      cles: cles([MOUSSA, AWA]),
    });
  });
  after(async () => k?.fermer());

  test('le vendeur compte, voit les écarts en quantité mais aucune valeur, et ne valide pas', async () => {
    const { page } = k;
    await connecter(page, 'moussa', '1111');
    await ouvrirModule(page, 'inventaire');
    await page.getByRole('button', { name: 'Commencer un inventaire' }).click();
    await titre(page).waitFor();
    const riz = ligne(page, 'ART-0001').getByRole('textbox');
    await riz.fill('9');
    await riz.press('Enter');
    await attendreTexte(ligne(page, 'ART-0001').getByTestId('ecart'), '-1');
    await page.getByText('Le comptage est enregistré. Un responsable le validera.').waitFor();
    assert.equal(await page.getByRole('button', { name: "Valider l'inventaire" }).count(), 0);
    assert.equal(await page.getByText('Écart en valeur').count(), 0);
    const contenu = await page.locator('[data-module-ouvert="inventaire"]').textContent();
    assert.doesNotMatch(contenu, /FCFA|Écart total en valeur/);
    if (CAPTURES) await page.screenshot({ path: `${CAPTURES}/inventaire-vendeur.png`, fullPage: true });
    assert.deepEqual(k.erreursPage, []);
  });
});
