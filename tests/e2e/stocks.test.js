// Stores and stock through the real interface: a new store, an entry, an exit
// and a transfer change the levels shown.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrer } from './outils.js';

let app;
before(async () => {
  app = await demarrer({
    cles: {
      'kobel-durim-articles-v1': [{
        id: 'huile', code: 'ART-0001', nom: 'Huile 1 L', type: 'article', categorie: '', unite: 'bidon',
        prixVente: 1250, prixAchat: 1000, codeBarres: '', stockMin: 5, stockMax: 0, actif: true,
        creeLe: '2026-03-01T08:00:00.000Z',
      }],
    },
  });
});
after(async () => { await app?.fermer(); });

const niveau = () => app.page.getByTestId('stock-ART-0001').getByTestId('niveau').textContent();

async function mouvement(bouton, remplir) {
  const { page } = app;
  await page.getByTestId('stock-ART-0001').getByRole('button', { name: bouton }).click();
  const dialogue = page.getByRole('dialog');
  await dialogue.waitFor();
  await remplir(dialogue);
  await dialogue.getByRole('button', { name: 'Enregistrer le mouvement' }).click();
  await page.getByRole('dialog').waitFor({ state: 'detached' });
}

test('entrée, sortie et transfert entre deux magasins changent les niveaux', async () => {
  const { page } = app;
  await page.locator('[data-module="stocks"]').click();
  await page.getByTestId('stock-ART-0001').waitFor();
  assert.equal(await niveau(), '0 bidon');
  assert.match(await page.getByTestId('stock-ART-0001').textContent(), /Rupture/);

  // A second store.
  await page.getByRole('button', { name: 'Magasin', exact: true }).click();
  await page.getByRole('dialog').getByLabel('Nom du magasin').fill('Dépôt du marché');
  await page.getByRole('dialog').getByRole('button', { name: 'Créer' }).click();
  await page.getByRole('dialog').waitFor({ state: 'detached' });
  const choix = page.getByRole('combobox', { name: 'Magasin' });
  assert.deepEqual(await choix.locator('option').allTextContents(), ['Tous les magasins', 'Magasin principal', 'Dépôt du marché']);

  await mouvement('Entrée', async (d) => {
    assert.equal(await d.getByLabel('Coût unitaire (FCFA)').inputValue(), '1000');
    await d.getByLabel('Quantité').fill('10');
  });
  assert.equal(await niveau(), '10 bidon');
  assert.match(await page.getByTestId('stocks-chiffres').textContent(), /10\u202F000 FCFA/);

  await mouvement('Sortie', async (d) => {
    await d.getByLabel('Quantité').fill('3');
    await d.getByLabel('Motif').selectOption({ label: 'Casse' });
    await d.getByLabel('Note').fill('bidon percé');
  });
  assert.equal(await niveau(), '7 bidon');

  // More than the source holds is refused in the dialog.
  await page.getByTestId('stock-ART-0001').getByRole('button', { name: 'Transférer' }).click();
  const dialogue = page.getByRole('dialog');
  await dialogue.getByLabel('Quantité').fill('8');
  await dialogue.getByRole('button', { name: 'Enregistrer le mouvement' }).click();
  // At the quantity, tied to it; what was typed stays.
  await dialogue.locator('#erreur-quantite').filter({ hasText: 'Stock insuffisant dans le magasin de départ.' }).waitFor();
  assert.equal(await dialogue.getByLabel('Quantité').getAttribute('aria-describedby'), 'erreur-quantite');
  assert.equal(await dialogue.getByLabel('Quantité').inputValue(), '8');
  await dialogue.getByLabel('Quantité').fill('4');
  assert.equal(await dialogue.getByLabel('Vers le magasin').inputValue() !== '', true);
  await dialogue.getByRole('button', { name: 'Enregistrer le mouvement' }).click();
  await page.getByRole('dialog').waitFor({ state: 'detached' });
  assert.equal(await niveau(), '7 bidon');  // every store together

  await choix.selectOption({ label: 'Dépôt du marché' });
  await page.waitForFunction(() => document.querySelector('[data-testid="stock-ART-0001"] [data-testid="niveau"]')?.textContent === '4 bidon');
  await choix.selectOption({ label: 'Magasin principal' });
  await page.waitForFunction(() => document.querySelector('[data-testid="stock-ART-0001"] [data-testid="niveau"]')?.textContent === '3 bidon');
  assert.match(await page.getByTestId('stock-ART-0001').textContent(), /À racheter/);

  const derniers = await page.getByTestId('derniers-mouvements').locator('tbody tr').allTextContents();
  assert.equal(derniers.length, 3);  // the principal store: the exit of the transfer, the exit, the entry
  assert.match(derniers[0], /Transfert \(départ\) · Magasin principal/);
  assert.match(derniers[0], /-4/);
  assert.match(derniers[1], /Casse · Magasin principal.*-3.*bidon percé/);
  assert.match(derniers[2], /Entrée de stock · Magasin principal.*\+10/);
});

test('une quantité avec une virgule, une erreur sous le champ, la croix ferme', async () => {
  const { page } = app;
  const choix = page.getByRole('combobox', { name: 'Magasin' });
  await choix.selectOption({ label: 'Magasin principal' });
  await page.waitForFunction(() => document.querySelector('[data-testid="stock-ART-0001"] [data-testid="niveau"]')?.textContent === '3 bidon');

  await page.getByTestId('stock-ART-0001').getByRole('button', { name: 'Entrée' }).click();
  const dialogue = page.getByRole('dialog');
  const quantite = dialogue.getByLabel('Quantité');
  assert.equal(await quantite.getAttribute('type'), 'text');
  assert.equal(await quantite.getAttribute('inputmode'), 'decimal');
  // The form checks nothing itself: an empty quantity gets the interface's message, under the field.
  await dialogue.getByRole('button', { name: 'Enregistrer le mouvement' }).click();
  await dialogue.locator('#erreur-quantite').filter({ hasText: 'Indiquez une quantité.' }).waitFor();
  assert.equal(await dialogue.getByLabel('Quantité').getAttribute('aria-invalid'), 'true');
  // The focus leaves the button for the field that says why.
  await page.waitForFunction(() => document.activeElement?.id === 'erreur-quantite'
    || document.activeElement?.getAttribute('aria-describedby') === 'erreur-quantite');
  await dialogue.getByLabel('Quantité').fill('2 x');
  await dialogue.getByRole('button', { name: 'Enregistrer le mouvement' }).click();
  await dialogue.locator('#erreur-quantite').filter({ hasText: 'Nombre illisible' }).waitFor();
  await dialogue.getByLabel('Quantité').fill('2,5');
  await dialogue.getByRole('button', { name: 'Enregistrer le mouvement' }).click();
  await page.getByRole('dialog').waitFor({ state: 'detached' });
  assert.equal(await niveau(), '5,5 bidon');

  await page.getByTestId('stock-ART-0001').getByRole('button', { name: 'Sortie' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Fermer' }).click();
  await page.getByRole('dialog').waitFor({ state: 'detached' });
  assert.equal(await niveau(), '5,5 bidon');
});
