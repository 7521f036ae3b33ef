// Languages and countries through the real interface: the stored choice is
// read at start-up, the shell speaks it, and the pickers store a new choice and
// reload the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { demarrer, ouvrirModule } from './outils.js';
import { FIXTURE } from './caisse-donnees.js';

async function avec(options, f) {
  const app = await demarrer(options);
  try {
    await f(app);
  } finally {
    await app.fermer();
  }
}

test('en anglais, la coquille parle anglais', async () => {
  await avec({ cles: { 'kobel-durim-langue': 'en' } }, async ({ page }) => {
    const nav = page.getByRole('navigation', { name: 'ZAMBU KOLI modules' });
    await nav.waitFor();
    assert.equal(await page.getByRole('heading', { level: 1 }).textContent(), 'Dashboard');
    for (const espace of ['OVERVIEW', 'CREATE', 'SELL', 'STOCK', 'ACCOUNTS', 'TEAM', 'ANALYSE', 'ADMINISTRATION']) {
      assert.equal(await nav.getByRole('heading', { name: espace, exact: true }).count(), 1, espace);
    }
    assert.ok(await page.getByText('To be set up').isVisible());
    assert.ok(await page.getByText('ZAMBU KOLI · OVERVIEW').isVisible());
    // A module's placeholder, with its placeholder filled in.
    await page.locator('[data-module="previsions"]').click();
    await page.getByRole('heading', { level: 1, name: 'Forecasts' }).waitFor();
    assert.match(await page.getByTestId('module-en-preparation').textContent(), /development step 7/);
    const texte = await page.locator('#root').innerText();
    assert.doesNotMatch(texte, /Tableau de bord|Paramètres|À configurer/);
  });
});

test('en haoussa, la coquille parle haoussa', async () => {
  await avec({ cles: { 'kobel-durim-langue': 'ha' } }, async ({ page }) => {
    await page.getByRole('navigation', { name: 'Sassan ZAMBU KOLI' }).waitFor();
    assert.equal(await page.getByRole('heading', { level: 1 }).textContent(), 'Allon bayanai');
    assert.ok(await page.getByText('ZAMBU KOLI · SA IDO').isVisible());
    assert.equal(await page.locator('[data-module="parametres"] strong').textContent(), 'Saituna');
  });
});

test('une langue inconnue donne le français', async () => {
  await avec({ cles: { 'kobel-durim-langue': 'de', 'kobel-durim-pays': 'ZZ' } }, async ({ page }) => {
    await page.getByRole('navigation', { name: 'Modules ZAMBU KOLI' }).waitFor();
    assert.equal(await page.getByRole('heading', { level: 1 }).textContent(), 'Tableau de bord');
  });
});

async function ouvrirPreferences(page) {
  await page.locator('[data-module="parametres"]').click();
  await page.getByTestId('choix-langue').waitFor();
  return true;
}

test('le bouton de langue enregistre le choix et recharge la page', async () => {
  await avec({}, async ({ page, lireCle }) => {
    await ouvrirPreferences(page);
    const groupe = page.getByRole('group', { name: "Langue de l'interface" });
    assert.equal(await groupe.getByRole('button', { name: 'Français' }).getAttribute('aria-pressed'), 'true');
    await groupe.getByRole('button', { name: 'English' }).click();
    await page.getByRole('navigation', { name: 'ZAMBU KOLI modules' }).waitFor();
    assert.equal(await lireCle('kobel-durim-langue'), 'en');
    await page.locator('[data-module="parametres"]').click();
    const anglais = page.getByRole('group', { name: 'Interface language' });
    assert.equal(await anglais.getByRole('button', { name: 'English' }).getAttribute('aria-pressed'), 'true');
    assert.equal(await anglais.getByRole('button', { name: 'Français' }).getAttribute('aria-pressed'), 'false');
  });
});

test('au Ghana, la liste des pays montre GH₵ ; choisir le Niger recharge la page', async () => {
  await avec({ cles: { 'kobel-durim-pays': 'GH' } }, async ({ page }) => {
    await ouvrirPreferences(page);
    const liste = page.getByLabel("Pays d'activité");
    assert.equal(await liste.inputValue(), 'GH');
    assert.equal(await liste.locator('option:checked').textContent(), '🇬🇭 Ghana · GH₵');
    // Back to Niger through the list: the page reloads with FCFA.
    await Promise.all([page.waitForEvent('load'), liste.selectOption('NE')]);
    await page.locator('[data-module="parametres"]').click();
    await page.getByLabel("Pays d'activité").waitFor();
    assert.equal(await page.getByLabel("Pays d'activité").inputValue(), 'NE');
  });
});

test('au Ghana, les prix du catalogue sont en GH₵ ; en Niger, en FCFA', async () => {
  const article = [{ id: 'a1', code: 'ART-0001', nom: 'Savon', type: 'article', unite: 'pièce', prixVente: 1250, actif: true }];
  for (const [pays, monnaie] of [['GH', 'GH₵'], ['NE', 'FCFA']]) {
    await avec({ cles: { 'kobel-durim-pays': pays, 'kobel-durim-articles-v1': article } }, async ({ page }) => {
      await page.locator('[data-module="catalogue"]').click();
      const ligne = page.getByRole('row').filter({ hasText: 'Savon' });
      await ligne.waitFor();
      assert.ok((await ligne.textContent()).includes(`1\u202F250 ${monnaie}`), await ligne.textContent());
    });
  }
});

test('en anglais, les deux-points et le mode de paiement s’écrivent à l’anglaise', async () => {
  await avec({ cles: { ...FIXTURE, 'kobel-durim-langue': 'en' } }, async ({ page, contexte }) => {
    // The payment dialog: "Balance due: …" and the field "Payment method".
    await ouvrirModule(page, 'clients');
    await page.getByRole('button', { name: 'Take payment' }).click();
    const dialogue = page.getByRole('dialog');
    assert.equal((await dialogue.getByTestId('paiement-reste').innerText()).split('\n')[0], 'Balance due: 8,000 FCFA');
    assert.equal(await dialogue.getByLabel('Payment method').inputValue(), 'Espèces');
    await dialogue.getByRole('button', { name: 'Cancel' }).click();
    // The receipt of the earlier sale.
    await ouvrirModule(page, 'ventes-achats');
    await page.getByRole('button', { name: 'All', exact: true }).click();
    const onglet = contexte.waitForEvent('page');
    await page.getByRole('row').filter({ hasText: 'REC-2026-000001' }).getByRole('button', { name: 'Receipt' }).click();
    const recu = await onglet;
    await recu.waitForLoadState();
    const texte = await recu.locator('body').innerText();
    assert.match(texte, /Customer: Awa Diallo/);
    assert.doesNotMatch(texte, / :/);
  });
});
