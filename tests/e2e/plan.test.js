// The business plan through the real interface: typed values write the plan
// and the figures and the table follow; a Consultant sees the plan read-only.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { demarrer, ouvrirModule, personne, connecter, AWA, HORLOGE_ESSAI } from './outils.js';

const CONSULTANT = personne('kader', 'Kader', 'Issa', 'Consultant', '3333');

async function taper(page, nom, valeur) {
  const champ = page.locator(`[name="${nom}"]`);
  await champ.fill(valeur);
  await champ.press('Tab');
}

describe('plan d\'affaires', () => {
  let k;
  before(async () => {
    k = await demarrer({ hote: true, horloge: HORLOGE_ESSAI, cles: { 'kobel-durim-utilisateurs-v1': [AWA, CONSULTANT] } });
    await connecter(k.page, 'awa', '2222');
  });
  after(async () => k?.fermer());

  test('les champs écrivent le plan et les chiffres suivent', async () => {
    const { page } = k;
    await ouvrirModule(page, 'plan-affaires');
    await page.getByTestId('chiffres-plan').getByText('jamais négative').waitFor();
    await taper(page, 'nom', 'Boulangerie du quartier');
    await taper(page, 'memeMontant', '200 000');
    await taper(page, 'inv-montant-0', '600 000');
    await taper(page, 'apport', '400 000');
    await taper(page, 'charge-montant-0', '25 000');
    await page.getByTestId('besoin-total').getByText('600\u202F000 FCFA').waitFor();
    const plan = JSON.parse(await k.lireCle('kobel-durim-plan-affaires-v1'));
    assert.equal(plan.nom, 'Boulangerie du quartier');
    assert.deepEqual(plan.ventes, Array(12).fill(200000));
    assert.equal(plan.investissements[0].montant, 600000);
    // 200 000 a month at 40 % margin less 25 000 and 10 000 of depreciation: 45 000 a month.
    await page.getByTestId('resultat-an1').getByText('540\u202F000 FCFA').waitFor();
    // Opening cash −200 000: negative in the first months.
    await page.getByTestId('tresorerie-negative').waitFor();
    await page.getByTestId('plan-tableau').screenshot({ path: `${process.env.KOBEL_BUILD || 'build'}/plan-tableau.png` });
    await page.screenshot({ path: `${process.env.KOBEL_BUILD || 'build'}/plan.png`, fullPage: true });
  });

  test('deux dossiers de financement et leur liste', async () => {
    const { page } = k;
    const preparer = async (destinataire, decocher = []) => {
      await page.getByRole('button', { name: 'Préparer le dossier de financement' }).click();
      const dialogue = page.getByRole('dialog');
      await dialogue.waitFor();
      for (const titre of decocher) await dialogue.getByLabel(titre).uncheck();
      await dialogue.locator('[name="destinataire"]').fill(destinataire);
      await dialogue.getByRole('button', { name: 'Imprimer ou enregistrer en PDF' }).click();
      await page.getByText('✓ Dossier de financement préparé').waitFor();
      await dialogue.waitFor({ state: 'detached' });
    };
    await preparer('Banque de l\'Habitat');
    let ouvertures = await k.ouvertures();
    assert.match(ouvertures[0].at(-1), /PLA-\d{8}-\d+-\d+\.html$/);
    const html = await readFile(ouvertures[0].at(-1), 'utf8');
    for (const t of ['DOSSIER DE FINANCEMENT', 'Boulangerie du quartier', 'Années 2 et 3', 'Estimation – document'])
      assert.ok(html.includes(t), t);
    await preparer('  ', ['Années 2 et 3']);
    const liste = page.getByTestId('dossiers-prepares');
    await liste.getByText('Dossiers déjà préparés (2)').click();
    assert.match(await liste.textContent(), /· — · Présentation du projet, .*Seuil de rentabilité\n?/);
    const partages = JSON.parse(await k.lireCle('kobel-durim-plan-partages-v1'));
    assert.deepEqual(partages.map((p) => [p.destinataire, p.rubriques.length]), [['', 5], ['Banque de l\'Habitat', 6]]);
    await page.getByRole('button', { name: 'Préparer le dossier de financement' }).click();
    await page.getByRole('dialog').screenshot({ path: `${process.env.KOBEL_BUILD || 'build'}/plan-dialogue.png` });
    await page.keyboard.press('Escape');
  });

  test('le Consultant lit le plan sans rien saisir', async () => {
    const { page } = k;
    await page.getByRole('button', { name: 'Verrouiller' }).click();
    await page.getByText('Qui êtes-vous ?').waitFor();
    await connecter(page, 'kader', '3333', { attendre: true });
    await ouvrirModule(page, 'plan-affaires');
    assert.equal(await page.locator('[name="nom"]').inputValue(), 'Boulangerie du quartier');
    assert.equal(await page.locator('[name="nom"]').getAttribute('readonly'), '');
    assert.equal(await page.locator('[data-action^="plan-affaires.ajouter"]').count(), 0);
  });
});
