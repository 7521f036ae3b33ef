// The loans screen through the real interface: a loan whose money arrived
// with its fees (preview, figures, list, the account's operations), the
// schedule and its CSV, instalments paid with a double click paying once, and
// a 3-month loan repaid to "Remboursé".
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { demarrer, ouvrirModule, connecter, lireMessage, AWA, HORLOGE_ESSAI } from './outils.js';

function montant(n) {
  return `${Math.abs(n).toString().replace(/\B(?=(\d{3})+(?!\d))/g, '\u202F')} FCFA`;
}
const ANNEE = HORLOGE_ESSAI.slice(0, 4);

async function chiffre(page, testid) {
  return (await page.getByTestId(testid).locator('strong').textContent()).trim();
}

async function nouveauPret(page, { preteur, montant: m, taux, duree, frais }) {
  await page.getByRole('button', { name: 'Nouveau prêt' }).click();
  const dialogue = page.getByRole('dialog', { name: 'Nouveau prêt' });
  await dialogue.waitFor();
  await dialogue.getByLabel('Banque ou prêteur').fill(preteur);
  await dialogue.getByLabel('Montant emprunté (FCFA)').fill(m);
  if (taux) await dialogue.getByLabel("Taux d'intérêt annuel (%)").fill(taux);
  if (duree) await dialogue.getByLabel('Durée (mois)').fill(duree);
  if (frais) await dialogue.getByLabel('Frais de dossier (FCFA)').fill(frais);
  return dialogue;
}

async function operations(k) {
  return JSON.parse((await k.lireCle('kobel-durim-operations-v1')) || '[]');
}

describe('prêts du propriétaire', () => {
  let k;
  before(async () => {
    k = await demarrer({ horloge: HORLOGE_ESSAI, cles: { 'kobel-durim-utilisateurs-v1': [AWA] } });
    await connecter(k.page, 'awa', '2222');
  });
  after(async () => k?.fermer());

  test('un prêt reçu avec ses frais : aperçu, chiffres, liste et opérations', async () => {
    const { page } = k;
    await ouvrirModule(page, 'banque');
    await page.getByText('Aucun prêt enregistré.').waitFor();
    const dialogue = await nouveauPret(page, {
      preteur: 'Banque Atlantique', montant: '1 200 000', taux: '12', frais: '15 000',
    });
    // Defaults: 12 months, first due a month from today, the bank account, money arrived.
    assert.equal(await dialogue.getByLabel('Durée (mois)').inputValue(), '12');
    assert.equal(await dialogue.getByLabel('Première échéance').inputValue(), `${ANNEE}-07-17`);
    assert.ok(await dialogue.getByLabel("L'argent du prêt est arrivé sur ce compte (l'enregistrer maintenant)").isChecked());
    const apercu = dialogue.getByTestId('apercu-pret');
    await apercu.getByText(montant(106619)).waitFor();
    assert.match(await apercu.textContent(), new RegExp(`${montant(79423)}.*${montant(94423)}`));
    await dialogue.getByRole('button', { name: 'Enregistrer le prêt' }).click();
    await page.getByText(`✓ Prêt PRT-${ANNEE}-000001 enregistré`).waitFor();
    await page.getByRole('dialog').waitFor({ state: 'detached' });

    assert.equal(await chiffre(page, 'capital-restant'), montant(1200000));
    assert.equal(await chiffre(page, 'prets-en-cours'), '1');
    const ligne = page.getByTestId(`pret-PRT-${ANNEE}-000001`);
    const texte = await ligne.textContent();
    assert.match(texte, /12 % · 12 mois/);
    assert.match(texte, /Banque Atlantique/);
    assert.match(texte, new RegExp(`17/07/${ANNEE} · ${montant(106619)}\\(n° 1 sur 12\\)`));
    assert.match(texte, new RegExp(montant(94423)));

    const ops = await operations(k);
    assert.deepEqual(ops.map((o) => [o.type, o.montant, o.compteId]).sort(), [
      ['depense', 15000, 'banque'], ['pret-recu', 1200000, 'banque'],
    ]);
  });

  test('échéances payées : un double clic ne paie qu’une fois', async () => {
    const { page } = k;
    const ligne = page.getByTestId(`pret-PRT-${ANNEE}-000001`);
    await ligne.getByRole('button', { name: "Payer l'échéance" }).dblclick();
    await page.getByText('✓ Échéance payée').waitFor();
    await ligne.getByText('n° 2 sur 12').waitFor();
    // The second click names the instalment already paid: it is refused.
    assert.equal(await lireMessage(page), 'Cette échéance est déjà payée.');
    const echeances = (await operations(k)).filter((o) => o.type === 'echeance-pret');
    assert.deepEqual(echeances.map((o) => [o.numeroEcheance, o.montant, o.capital, o.interets]),
      [[1, 106619, 94619, 12000]]);
    assert.equal(await chiffre(page, 'capital-restant'), montant(1105381));
  });

  test("l'échéancier et son export CSV", async () => {
    const { page } = k;
    await page.getByTestId(`pret-PRT-${ANNEE}-000001`).getByRole('button', { name: 'Échéancier' }).click();
    const dialogue = page.getByRole('dialog', { name: `PRT-${ANNEE}-000001 · Banque Atlantique` });
    await dialogue.waitFor();
    assert.equal(await dialogue.locator('tbody tr').count(), 12);
    assert.match(await dialogue.getByTestId('echeance-1').textContent(), /Payée/);
    assert.doesNotMatch(await dialogue.getByTestId('echeance-2').textContent(), /Payée/);
    assert.match(await dialogue.getByTestId('echeance-12').textContent(),
      new RegExp(`${montant(105558)}${montant(1056)}${montant(106614)}${montant(0)}`));
    await page.locator('.toast').waitFor({ state: 'detached' });
    const [telechargement] = await Promise.all([
      page.waitForEvent('download'),
      dialogue.getByRole('button', { name: 'Exporter (CSV)' }).click(),
    ]);
    assert.equal(telechargement.suggestedFilename(), `echeancier-prt-${ANNEE}-000001.csv`);
    const lignes = (await readFile(await telechargement.path(), 'utf8')).replace(/^\uFEFF/, '').split('\r\n');
    assert.equal(lignes[0], '"N°";"Date";"Capital";"Intérêts";"Échéance";"Restant dû après"');
    assert.equal(lignes[1], `"1";"${ANNEE}-07-17";"94619";"12000";"106619";"1105381"`);
    assert.equal(lignes.length, 13);
    await dialogue.getByRole('button', { name: 'Fermer' }).first().click();
    await page.getByRole('dialog').waitFor({ state: 'detached' });
  });

  test('un prêt de 3 mois remboursé', async () => {
    const { page } = k;
    const dialogue = await nouveauPret(page, { preteur: 'Tontine du marché', montant: '1 000', duree: '3' });
    await dialogue.getByRole('button', { name: 'Enregistrer le prêt' }).click();
    await page.getByText(`✓ Prêt PRT-${ANNEE}-000002 enregistré`).waitFor();
    assert.equal(await chiffre(page, 'prets-en-cours'), '2');
    const ligne = page.getByTestId(`pret-PRT-${ANNEE}-000002`);
    for (const n of [1, 2, 3]) {
      await ligne.getByText(`n° ${n} sur 3`).waitFor();
      await ligne.getByRole('button', { name: "Payer l'échéance" }).click();
    }
    await ligne.getByText('Remboursé').waitFor();
    assert.equal(await ligne.getByRole('button', { name: "Payer l'échéance" }).count(), 0);
    assert.equal(await chiffre(page, 'prets-en-cours'), '1');
  });
});
