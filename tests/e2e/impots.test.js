// The taxes screen through the real interface: VAT and the payroll
// remittance ticked (their periods shown at once), saved, a period paid from
// the calendar, and a second payment of that period refused.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrer, ouvrirModule, connecter, evenementForge, AWA, HORLOGE_ESSAI } from './outils.js';

function montant(n) {
  return `${Math.abs(n).toString().replace(/\B(?=(\d{3})+(?!\d))/g, '\u202F')} FCFA`;
}
// The clock starts on 17 June 2026 in Niamey: ticking sets `depuis` to 1 May.
const ANNEE = HORLOGE_ESSAI.slice(0, 4);

describe('impôts du propriétaire', () => {
  let k;
  before(async () => {
    k = await demarrer({ horloge: HORLOGE_ESSAI, cles: { 'kobel-durim-utilisateurs-v1': [AWA] } });
    await connecter(k.page, 'awa', '2222');
  });
  after(async () => k?.fermer());

  test('TVA et reversements cochés puis enregistrés', async () => {
    const { page } = k;
    await ouvrirModule(page, 'impots');
    await page.getByText(/Pays : Niger\. Les taux et dates proposés sont indicatifs/).waitFor();
    await page.getByText('Cochez ci-dessous les impôts qui concernent votre entreprise pour voir les dates limites.').waitFor();
    const enregistrer = page.getByRole('button', { name: 'Enregistrer mes impôts' });
    assert.ok(await enregistrer.isDisabled());
    const tva = page.getByTestId('obligation-tva');
    assert.equal(await tva.getByLabel('Taux (%)').inputValue(), '19');
    await page.getByLabel('Concerné : TVA (régime du réel)').check();
    const mai = page.getByTestId(`impot-tva-${ANNEE}-05`);
    await mai.waitFor();
    assert.match(await mai.textContent(), new RegExp(`15/06/${ANNEE}.*En retard`));
    assert.match(await page.getByTestId(`impot-tva-${ANNEE}-06`).textContent(), /\(en cours\).*À venir/);
    assert.equal(await page.getByTestId(`impot-tva-${ANNEE}-04`).count(), 0);
    await page.getByLabel('Concerné : Retenues sur salaires et cotisations sociales').check();
    await page.getByTestId(`impot-salaires-${ANNEE}-05`).waitFor();
    await enregistrer.click();
    await page.getByText('✓ Impôts enregistrés').waitFor();
    assert.ok(await enregistrer.isDisabled());
    const stockees = JSON.parse(await k.lireCle('kobel-durim-obligations-fiscales-v1'));
    assert.deepEqual(stockees.filter((o) => o.actif).map((o) => [o.id, o.depuis]),
      [['tva', `${ANNEE}-05-01`], ['salaires', `${ANNEE}-05-01`]]);
  });

  test('une période payée, un second paiement refusé', async () => {
    const { page } = k;
    const mai = page.getByTestId(`impot-tva-${ANNEE}-05`);
    await mai.getByRole('button', { name: 'Payer' }).click();
    const dialogue = page.getByRole('dialog', { name: `TVA (régime du réel) · ${ANNEE}-05` });
    await dialogue.waitFor();
    await dialogue.getByLabel('Montant payé (FCFA)').fill('25 000');
    await dialogue.getByRole('button', { name: 'Enregistrer le paiement' }).click();
    await page.getByText("✓ Paiement de l'impôt enregistré").waitFor();
    await mai.getByText(`Payé : ${montant(25000)}`).waitFor();
    assert.equal(await mai.getByRole('button', { name: 'Payer' }).count(), 0);
    // A forged second payment of the same period is refused and records nothing.
    await evenementForge(page, { action: 'impots.payer', cible: `tva|${ANNEE}-05` });
    await evenementForge(page, {
      action: 'impots.enregistrer-paiement',
      valeurs: { formulaire: '2', montant: '25000', compteId: 'caisse' },
    });
    await page.getByRole('dialog').getByText('Cette période est déjà payée.').waitFor();
    const impots = JSON.parse(await k.lireCle('kobel-durim-operations-v1')).filter((o) => o.type === 'impot');
    assert.deepEqual(impots.map((o) => [o.obligationId, o.periode, o.montant, o.categorie]),
      [['tva', `${ANNEE}-05`, 25000, '64']]);
  });
});
